// The application folders inside the support folder (platform/home.h): history and presets. Each
// is an error when there is no home folder to put it in.
#pragma once
#include <filesystem>

#include "base/error.h"

namespace vorl {

Result<std::filesystem::path> history_dir();
Result<std::filesystem::path> presets_dir();

}  // namespace vorl
