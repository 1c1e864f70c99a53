// The broad kind of a path from its name alone (and one folder test): "folder", "image", "video",
// "audio", "pdf", "document", "archive" or "file".
#pragma once
#include <filesystem>
#include <string_view>

namespace vorl::meta {

const char* kind(const std::filesystem::path& p);
const char* kind_of_extension(std::string_view lowered_ext);  // "file" when not listed

}  // namespace vorl::meta
