// The audio stream of an ASF file (WMA, WMV): rate, channels and bit rate from the WAVEFORMATEX of
// the first audio stream's properties. TagLib takes them from the last stream of any kind, so a
// video whose picture stream comes after its sound gets the picture's width as a sample rate.
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "meta/readers.h"

namespace vorl::meta {

namespace {

constexpr int kMaxObjects = 1024;       // a walk over a broken header ends
constexpr uint64_t kMaxHeader = 1 << 24;  // larger header objects are not what they claim

// The GUIDs as stored (their first three fields little-endian).
constexpr std::string_view kHeader("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
constexpr std::string_view kStreamProperties("\x91\x07\xDC\xB7\xB7\xA9\xCF\x11\x8E\xE6\x00\xC0\x0C\x20\x53\x65", 16);
constexpr std::string_view kAudioMedia("\x40\x9E\x69\xF8\x4D\x5B\xCF\x11\xA8\xFD\x00\x80\x5F\x5C\x44\x2B", 16);

}  // namespace

bool asf(const Source& s, Map& m) {
  std::string_view h = s.head;
  if (h.size() < 30 || !h.starts_with(kHeader)) return false;
  const uint64_t size = le(h, 16, 8);
  if (size < 30 || size > kMaxHeader) return true;
  std::optional<std::string> read;
  if (size > h.size()) {
    if (!(read = s.bytes(0, size))) return true;
    h = *read;
  } else {
    h = h.substr(0, size);
  }
  size_t at = 30;
  for (int n = 0; n < kMaxObjects && at + 24 <= h.size(); ++n) {
    const uint64_t object = le(h, at + 16, 8);
    if (object < 24 || object > h.size() - at) return true;
    // Stream type, error correction type, time offset, two data lengths, flags, reserved: 54 bytes,
    // then the stream's own data, for sound a WAVEFORMATEX.
    std::string_view body = h.substr(at + 24, object - 24);
    if (h.substr(at, 16) == kStreamProperties && body.size() >= 54 + 12 && body.starts_with(kAudioMedia) &&
        le(body, 40, 4) >= 12) {
      const uint64_t channels = le(body, 54 + 2, 2), rate = le(body, 54 + 4, 4), bytes = le(body, 54 + 8, 4);
      if (channels > 0) m.set("channels", Val{static_cast<double>(channels)});
      if (rate > 0) m.set("samplerate", Val{static_cast<double>(rate)});
      if (bytes > 0) m.set("bitrate", Val{static_cast<double>(bytes) * 8 / 1000});
      return true;
    }
    at += object;
  }
  return true;
}

}  // namespace vorl::meta
