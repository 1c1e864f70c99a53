// The application folders, all derived from HOME: the support folder and its history and presets.
#pragma once
#include <filesystem>
#include <string_view>

namespace vorl {

std::filesystem::path support_dir();  // HOME/Library/Application Support/Quorvane (HOME unset: relative)
std::filesystem::path app_dir(std::string_view sub);
std::filesystem::path history_dir();
std::filesystem::path presets_dir();

}  // namespace vorl
