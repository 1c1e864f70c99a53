// What the platform's own files share around system calls: an owned descriptor and the check that a
// path can be handed to the C interface at all. Not for use outside platform/.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"

namespace vorl::platform {

// Closes a descriptor on every way out.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// A NUL inside a path would silently name another file through the C interface: reads and changes
// alike refuse it.
inline bool has_nul(const std::filesystem::path& p) { return p.native().find('\0') != std::string::npos; }
inline Error bad_path() { return make_error("bad path"); }

// A path's folder and its last name, when the name is a plain one ("/" alone, "." and ".." and a
// trailing slash are left to whole-path calls). The name ends the path, so it is NUL-terminated.
inline std::optional<std::pair<std::string_view, std::string_view>> split_name(std::string_view p) {
  const size_t slash = p.rfind('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view name = p.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return std::pair{slash == 0 ? std::string_view("/") : p.substr(0, slash), name};
}

}  // namespace vorl::platform
