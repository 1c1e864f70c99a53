// Words that describe what a file contains: recognised text, page text, a document's first line,
// or image labels. Raw descriptions are cached per (path, mode) for the process, and recognition and
// page text also between runs (content/cache.h); the word limit is applied after.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/mode.h"

namespace vorl::content {

// Words separated by single spaces, at most `words` of them (0 means 1), or nothing. Never fails.
std::optional<std::string> describe(const std::filesystem::path& path, ContentMode mode, uint64_t words);

// The word rule on its own: split at white space and / : \ | < > " * ?, trim what is not a
// letter or digit from both ends of each piece, drop empty pieces, keep the first `words`.
std::optional<std::string> limit_words(std::string_view text, uint64_t words);

// What the run says once, after its preview, about the engines: a built-in model that is missing
// or was refused, an engine that failed. One line each; a later call returns only what is new.
std::vector<std::string> notices();

// How often an image went to recognition or labelling in this process (a seam for tests).
uint64_t vision_runs();

}  // namespace vorl::content
