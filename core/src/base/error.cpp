/*
 * Sorts an errno value into one of the error categories and keeps the number beside the system's
 * text; that number later decides whether display adds the "(os error N)" suffix.
 */
#include "base/error.h"

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace vorl {

Error os_error(int n) {
  ErrKind kind = ErrKind::Other;
  switch (n) {
    case ENOENT: kind = ErrKind::NotFound; break;
    case EACCES:
    case EPERM: kind = ErrKind::Permission; break;
    case EROFS: kind = ErrKind::ReadOnly; break;
    case EEXIST: kind = ErrKind::AlreadyExists; break;
    default: break;
  }
  char buf[256];
  const char* text = strerror_r(n, buf, sizeof buf);  // GNU variant: may return a static string
  // The text is copied into message before buf goes away.
  return Error{kind, n, text};
}

Error make_error(std::string message, ErrKind kind) { return Error{kind, 0, std::move(message)}; }

std::string display(const Error& e) {
  if (e.code == 0) return e.message;
  return fmt::format("{} (os error {})", e.message, e.code);
}

}  // namespace vorl
