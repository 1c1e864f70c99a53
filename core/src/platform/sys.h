// What the platform's own files share around system calls: an owned descriptor and the check that a
// path can be handed to the C interface at all. Not for use outside platform/.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <string>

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

}  // namespace vorl::platform
