// Unsigned integers stored most significant byte first, as media files and zone files keep them,
// or least significant first, as RIFF, ASF and Ogg do.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vorl {

// The n bytes (at most 8) of b from `at` on; the caller has checked they are there.
inline uint64_t be(std::string_view b, size_t at, size_t n) {
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}
inline uint64_t le(std::string_view b, size_t at, size_t n) {
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) v |= uint64_t{static_cast<unsigned char>(b[at + i])} << (8 * i);
  return v;
}

}  // namespace vorl
