/*
 * Appends a fixed subfolder name to the support folder's path; when that folder cannot be
 * determined, its error is returned unchanged.
 */
#include "lib/folders.h"

#include "platform/home.h"

namespace vorl {

namespace {

Result<std::filesystem::path> inside_support(const char* sub) {
  auto dir = platform::support_dir();
  if (!dir) return dir;
  return *dir / sub;
}

}  // namespace

Result<std::filesystem::path> history_dir() { return inside_support("history"); }
Result<std::filesystem::path> presets_dir() { return inside_support("presets"); }

}  // namespace vorl
