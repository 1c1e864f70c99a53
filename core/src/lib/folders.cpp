#include "lib/folders.h"

#include <cstdlib>

namespace vorl {

std::filesystem::path support_dir() {
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home ? home : "") / "Library/Application Support/Quorvane";
}

std::filesystem::path app_dir(std::string_view sub) { return support_dir() / sub; }
std::filesystem::path history_dir() { return app_dir("history"); }
std::filesystem::path presets_dir() { return app_dir("presets"); }

}  // namespace vorl
