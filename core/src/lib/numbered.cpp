#include "lib/numbered.h"

#include <charconv>

#include <fmt/format.h>

#include "base/path.h"

namespace vorl {

fs::path numbered(const fs::path& p, uint64_t n, IsFolder folder) {
  const auto [stem, ext] = split(p, folder);
  return paths::with_file_name(p, ext.empty() ? fmt::format("{} {}", stem, n) : fmt::format("{} {}.{}", stem, n, ext));
}

bool is_numbered(const fs::path& at, const fs::path& name) {
  if (paths::normal(paths::parent(at).value_or("")) != paths::normal(paths::parent(name).value_or(""))) return false;
  // The number ends the name (a folder's, or one without an extension) or the name's stem.
  for (IsFolder folder : {IsFolder::Yes, IsFolder::No}) {
    const std::string stem = split(at, folder).first;
    const size_t space = stem.rfind(' ');
    if (space == std::string::npos || space + 1 == stem.size()) continue;
    uint64_t n = 0;
    const char* end = stem.data() + stem.size();
    auto [p, ec] = std::from_chars(stem.data() + space + 1, end, n);
    if (ec != std::errc() || p != end || stem[space + 1] == '+') continue;
    if (paths::file_name_text(numbered(name, n, folder)) == paths::file_name_text(at)) return true;
  }
  return false;
}

}  // namespace vorl
