// A FLAC stream's properties from its STREAMINFO block: rate, channels and length exactly, and the
// bit rate from the bytes after the metadata blocks over that length (the tag reader gives whole
// kbit/s, and so nothing for a stream of less than one).
#include <cmath>
#include <string_view>

#include "base/bytes.h"
#include "meta/readers.h"

namespace vorl::meta {

namespace {

constexpr int kMaxBlocks = 1024;

}  // namespace

bool flac_info(const Source& s, Map& m) {
  std::string_view h = s.head;
  const uint64_t at = after_id3v2(h);
  auto info = s.bytes(at, 4 + 4 + 34);
  if (!info || !info->starts_with("fLaC") || ((*info)[4] & 0x7F) != 0) return false;  // STREAMINFO comes first
  const uint64_t bits = be(*info, 8 + 10, 8);
  const double rate = static_cast<double>(bits >> 44), samples = static_cast<double>(bits & 0xFFFFFFFFF);
  if (rate == 0) return true;
  m.set("samplerate", Val{rate});
  m.set("channels", Val{static_cast<double>(((bits >> 41) & 7) + 1)});
  if (samples == 0) return true;  // not known to the encoder
  const double secs = samples / rate;
  m.set("duration", Val{secs});
  // The frames start after the last metadata block.
  uint64_t p = at + 4;
  for (int n = 0; n < kMaxBlocks; ++n) {
    auto header = s.bytes(p, 4);
    if (!header) return true;
    p += 4 + be(*header, 1, 3);
    if ((*header)[0] & 0x80) break;
  }
  if (p < s.file.size) m.set("bitrate", Val{static_cast<double>(s.file.size - p) * 8 / secs / 1000});
  return true;
}

}  // namespace vorl::meta
