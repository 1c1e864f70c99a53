// What the readers of AAC share (raw ADIF and ADTS streams, MP4's decoder configuration): its
// sampling rates by index, and its fields read bit by bit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vorl::meta::aac {

constexpr int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};

// Bits from the most significant of each byte on; a field that is not all there is nothing, and
// takes no bits.
struct Bits {
  std::string_view b;
  size_t at = 0;  // in bits
  std::optional<uint64_t> take(int n) {
    if (at + static_cast<size_t>(n) > 8 * b.size()) return std::nullopt;
    uint64_t v = 0;
    for (int i = 0; i < n; ++i, ++at) v = v << 1 | ((static_cast<unsigned char>(b[at / 8]) >> (7 - at % 8)) & 1);
    return v;
  }
};

}  // namespace vorl::meta::aac
