// The one error value of the core: a category, the raw errno where there is one, and a message.
// Functions that can fail return Result<T>.
#pragma once
#include <expected>
#include <string>

namespace vorl {

enum class ErrKind { NotFound, Permission, ReadOnly, AlreadyExists, Other };

struct Error {
  ErrKind kind = ErrKind::Other;
  int code = 0;         // errno, or 0 for errors this program makes itself
  std::string message;  // the system's description, or our own message
};

template <class T>
using Result = std::expected<T, Error>;

// An error from errno: "{description} (os error {n})" when shown.
Error os_error(int errno_value);
Error make_error(std::string message, ErrKind kind = ErrKind::Other);
std::string display(const Error& e);

}  // namespace vorl
