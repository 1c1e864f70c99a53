#include "base/path.h"

#include "base/text.h"

namespace vorl::paths {

std::vector<std::string> components(const fs::path& p) {
  const std::string& s = p.native();
  std::vector<std::string> out;
  size_t i = 0;
  if (!s.empty() && s[0] == '/') {
    out.emplace_back("/");
    i = 1;
  }
  while (i <= s.size()) {
    size_t j = s.find('/', i);
    if (j == std::string::npos) j = s.size();
    std::string_view part(s.data() + i, j - i);
    // "." counts only as the very first component of a relative path.
    if (!part.empty() && !(part == "." && !(out.empty() && i == 0))) out.emplace_back(part);
    i = j + 1;
  }
  return out;
}

namespace {

// Most paths are already in normal form: no empty or "." components past the first, no trailing "/".
bool is_normal(const std::string& s) {
  if (s.empty()) return true;
  if (s.size() > 1 && s.back() == '/') return false;
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    if (s[i] != '/') continue;
    if (s[i + 1] == '/') return false;
    if (s[i + 1] == '.' && (i + 2 == s.size() || s[i + 2] == '/')) return false;
  }
  return true;
}

}  // namespace

std::string normal(const fs::path& p) {
  if (is_normal(p.native())) return p.native();
  std::string out;
  for (const auto& c : components(p)) {
    if (!out.empty() && out != "/") out.push_back('/');
    out += c;
  }
  return out;
}

bool same(const fs::path& a, const fs::path& b) {
  if (a.native() == b.native()) return true;
  return normal(a) == normal(b);
}

size_t depth(const fs::path& p) { return components(p).size(); }

std::string show(const fs::path& p) { return text::lossy(p.native()); }

std::optional<std::string> file_name(const fs::path& p) {
  auto c = components(p);
  if (c.empty()) return std::nullopt;
  const std::string& last = c.back();
  if (last == "/" || last == "." || last == "..") return std::nullopt;
  return last;
}

std::string file_name_text(const fs::path& p) {
  auto n = file_name(p);
  return n ? text::lossy(*n) : std::string();
}

std::optional<fs::path> parent(const fs::path& p) {
  auto c = components(p);
  if (c.empty() || c.back() == "/") return std::nullopt;
  c.pop_back();
  std::string out;
  for (const auto& part : c) {
    if (!out.empty() && out != "/") out.push_back('/');
    out += part;
  }
  return fs::path(out);
}

fs::path with_file_name(const fs::path& p, const std::string& name) {
  auto dir = file_name(p) ? parent(p) : std::optional<fs::path>(p);
  if (!dir || dir->empty()) return fs::path(name);
  return *dir / name;
}

bool strictly_inside(const fs::path& p, const fs::path& folder) {
  auto a = components(p), b = components(folder);
  if (b.size() >= a.size()) return false;
  for (size_t i = 0; i < b.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

std::optional<std::string> extension(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return std::string(name.substr(dot + 1));
}

std::string key(const fs::path& p) { return text::lower(text::lossy(normal(p))); }

}  // namespace vorl::paths
