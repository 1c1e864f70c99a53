// SHA-256 of a byte string, for checking that a file is the one that was recorded.
#pragma once
#include <string>
#include <string_view>

namespace vorl {

// The digest as 64 lower-case hex digits.
std::string sha256_hex(std::string_view bytes);

}  // namespace vorl
