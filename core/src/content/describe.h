// Words that describe what a file contains: recognised text, page text, a document's first line,
// or image labels. Raw descriptions are cached per (path, mode); the word limit is applied after.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "lib/step.h"

namespace vorl::content {

std::optional<std::string> describe(const std::filesystem::path& path, ContentMode mode, uint64_t words);

}  // namespace vorl::content
