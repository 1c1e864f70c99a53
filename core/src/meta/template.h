// Token templates: "{artist}", "{taken:%Y}", optional sections "[{artist} - ]". expand fills a
// template from a file's metadata; a template without placeholders never touches the file.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace vorl::meta {

std::string expand(std::string_view tmpl, const std::filesystem::path& path);

}  // namespace vorl::meta
