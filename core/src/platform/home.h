// The user's own folders: the support folder under the home folder, and whether a folder or file
// there is the user's alone (so that what it holds can be trusted).
#pragma once
#include <filesystem>

#include "base/error.h"

namespace vorl::platform {

// HOME/Library/Application Support/Quorvane. HOME counts only as an absolute path; unset, empty
// or relative, the home folder comes from the password database. Never a relative path: an error
// when neither gives one.
Result<std::filesystem::path> support_dir();

// Fails unless p (links followed) belongs to this user (or root) and nobody else can write to it.
// Group write is allowed only for the user's private group (named as the user, no other members),
// which a umask of 002 gives every file.
Result<void> check_private(const std::filesystem::path& p);

}  // namespace vorl::platform
