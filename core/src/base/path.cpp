#include "base/path.h"

#include <algorithm>
#include <iterator>

#include <fmt/format.h>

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

// Most paths are already in normal form: no empty or "." components past the first, no trailing "/".
bool is_normal(std::string_view s) {
  if (s.empty()) return true;
  if (s.size() > 1 && s.back() == '/') return false;
  // From slash to slash: a path has a few of them and many bytes between.
  for (size_t i = s.find('/'); i != std::string_view::npos && i + 1 < s.size(); i = s.find('/', i + 1)) {
    if (s[i + 1] == '/') return false;
    if (s[i + 1] == '.' && (i + 2 == s.size() || s[i + 2] == '/')) return false;
  }
  return true;
}

std::string normal(const fs::path& p) {
  if (is_normal(p.native())) return p.native();
  std::string out;
  for (const auto& c : components(p)) {
    if (!out.empty() && out != "/") out.push_back('/');
    out += c;
  }
  return out;
}

std::string normal_text(std::string path) {
  if (is_normal(path)) return path;  // moved out, where a conditional expression would copy it
  return normal(fs::path(std::move(path)));
}

bool same(const fs::path& a, const fs::path& b) {
  if (a.native() == b.native()) return true;
  if (is_normal(a.native()) && is_normal(b.native())) return false;  // each is its own normal form
  return normal(a) == normal(b);
}

size_t depth(const fs::path& p) {
  // A path in normal form has one component more than it has slashes; "/" alone has one.
  const std::string& s = p.native();
  if (s.empty() || s == "/" || !is_normal(s)) return components(p).size();
  return static_cast<size_t>(std::count(s.begin(), s.end(), '/')) + 1;
}

namespace {

// Characters that make a terminal do something, or that reorder what follows them on screen.
bool is_control(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string shown(std::string_view s) {
  // Nearly every name is printable ASCII without a backslash: one scan, one copy.
  bool plain = true;
  for (char ch : s) {
    auto b = static_cast<unsigned char>(ch);
    if (b < 0x20 || b >= 0x7F || b == '\\') {
      plain = false;
      break;
    }
  }
  if (plain) return std::string(s);
  std::string out;
  out.reserve(s.size() + 16);
  for (size_t i = 0; i < s.size();) {
    const size_t at = i;
    const char32_t c = text::next_char(s, i);
    const bool bad = c == 0xFFFD && s.substr(at, i - at) != "\xEF\xBF\xBD";
    if (bad) {
      for (size_t k = at; k < i; ++k) fmt::format_to(std::back_inserter(out), "\\x{:02x}", static_cast<unsigned char>(s[k]));
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x80 && is_control(c)) {
      fmt::format_to(std::back_inserter(out), "\\x{:02x}", static_cast<unsigned>(c));
    } else if (is_control(c)) {
      fmt::format_to(std::back_inserter(out), "\\u{:04x}", static_cast<unsigned>(c));
    } else {
      out.append(s.substr(at, i - at));
    }
  }
  return out;
}

std::string show(const fs::path& p) { return shown(p.native()); }

std::optional<std::string> unshown(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  auto hex = [&](size_t at, size_t n) -> std::optional<uint32_t> {
    if (at + n > s.size()) return std::nullopt;
    uint32_t v = 0;
    for (size_t k = at; k < at + n; ++k) {
      const char c = s[k];
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (d < 0) return std::nullopt;
      v = v * 16 + static_cast<uint32_t>(d);
    }
    return v;
  };
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out.push_back(s[i]);
      continue;
    }
    if (++i == s.size()) return std::nullopt;
    switch (s[i]) {
      case '\\': out.push_back('\\'); break;
      case 'n': out.push_back('\n'); break;
      case 't': out.push_back('\t'); break;
      case 'r': out.push_back('\r'); break;
      case 'x': {
        auto v = hex(i + 1, 2);
        if (!v) return std::nullopt;
        out.push_back(static_cast<char>(*v));
        i += 2;
        break;
      }
      case 'u': {
        auto v = hex(i + 1, 4);
        if (!v) return std::nullopt;
        text::append(out, static_cast<char32_t>(*v));
        i += 4;
        break;
      }
      default: return std::nullopt;
    }
  }
  return out;
}

std::string lossy(const fs::path& p) { return text::lossy(p.native()); }

namespace {

// The path without trailing separators and trailing "." components (a leading "/" or "." stays),
// which changes neither its components nor its last component.
std::string_view trim_tail(std::string_view s) {
  for (;;) {
    if (s.size() > 1 && s.back() == '/') s.remove_suffix(1);
    else if (s.size() > 1 && s.back() == '.' && s[s.size() - 2] == '/') s.remove_suffix(1);
    else return s;
  }
}

// The parent on the bytes, without building a path (which takes it apart at once).
std::optional<std::string_view> parent_text(std::string_view path) {
  std::string_view s = trim_tail(path);
  if (s.empty() || s == "/") return std::nullopt;
  size_t slash = s.rfind('/');
  if (slash == std::string_view::npos) return std::string_view();
  std::string_view up = trim_tail(s.substr(0, slash + 1));
  return up.empty() ? "/" : up;
}

}  // namespace

std::optional<std::string_view> last_name(std::string_view path) {
  std::string_view s = trim_tail(path);
  size_t slash = s.rfind('/');
  std::string_view last = slash == std::string_view::npos ? s : s.substr(slash + 1);
  if (last.empty() || last == "." || last == "..") return std::nullopt;
  return last;
}

std::optional<std::string> file_name(const fs::path& p) {
  auto last = last_name(p.native());
  return last ? std::optional<std::string>(*last) : std::nullopt;
}

std::string file_name_text(const fs::path& p) {
  auto n = last_name(p.native());
  return n ? text::lossy(*n) : std::string();
}

std::optional<fs::path> parent(const fs::path& p) {
  auto up = parent_text(p.native());
  return up ? std::optional<fs::path>(*up) : std::nullopt;
}

std::optional<std::string> parent_name_text(std::string_view path) {
  auto up = parent_text(path);
  if (!up) return std::nullopt;
  auto n = last_name(*up);
  return n ? text::lossy(*n) : std::string();
}

fs::path with_file_name(const fs::path& p, const std::string& name) {
  auto dir = file_name(p) ? parent(p) : std::optional<fs::path>(p);
  if (!dir || dir->empty()) return fs::path(name);
  return join(*dir, name);
}

fs::path join(const fs::path& dir, std::string_view name) {
  std::string s = dir.native();
  if (!s.empty() && s.back() != '/') s.push_back('/');
  s += name;
  return fs::path(std::move(s));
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
