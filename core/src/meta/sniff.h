// What a file is by its first bytes: the signatures that several readers test, and the extension
// that the Extension step asks for.
#pragma once
#include <filesystem>
#include <string_view>

namespace vorl::meta {

// Start of image and the next marker's first byte; PNG's eight-byte signature.
inline bool is_jpeg(std::string_view head) { return head.starts_with("\xFF\xD8\xFF"); }
inline bool is_png(std::string_view head) { return head.starts_with("\x89PNG\r\n\x1a\n"); }

// Extension that the first 12 bytes call for ("jpg", "png", ...), or nullptr.
const char* sniff_ext(const std::filesystem::path& p);

}  // namespace vorl::meta
