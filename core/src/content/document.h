// Text of plain documents: the first non-blank line among a file's first 4096 bytes.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace vorl::content {

// Nothing when the file cannot be read or looks binary (a NUL among the bytes read); an empty
// text when every line is blank.
std::optional<std::string> read(const std::filesystem::path& p);

}  // namespace vorl::content
