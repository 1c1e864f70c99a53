// Audio properties of raw AAC streams, which the tag reader does not measure. ADTS: sample rate
// and channels from the first frame header, duration and bit rate from the frames in the first
// 64 KiB, extrapolated over the rest of the stream. ADIF: all from its one header (the bit rate
// it declares, the rate and channels of its first program).
#include <cmath>
#include <optional>
#include <iterator>
#include <string_view>

#include "meta/aac.h"
#include "meta/readers.h"

namespace vorl::meta {

namespace {

constexpr size_t kWindow = 64 << 10;
using aac::kRates;

struct Frame {
  int rate, channels;
  size_t length;
  int samples;
};

unsigned byte(std::string_view b, size_t i) { return static_cast<unsigned char>(b[i]); }

std::optional<Frame> frame_at(std::string_view b, size_t p) {
  if (p + 7 > b.size() || byte(b, p) != 0xFF || (byte(b, p + 1) & 0xF6) != 0xF0) return std::nullopt;
  unsigned rate = (byte(b, p + 2) >> 2) & 0xF;
  size_t length = (byte(b, p + 3) & 3) << 11 | byte(b, p + 4) << 3 | byte(b, p + 5) >> 5;
  if (rate >= std::size(kRates) || length < 7) return std::nullopt;
  int channels = static_cast<int>((byte(b, p + 2) & 1) << 2 | byte(b, p + 3) >> 6);
  return Frame{kRates[rate], channels, length, 1024 * static_cast<int>((byte(b, p + 6) & 3) + 1)};
}

bool adif(const Source& src, Map& m) {
  std::string_view h = src.head;
  if (!h.starts_with("ADIF")) return false;
  aac::Bits r{h.substr(4, 64)};
  auto copyright = r.take(1);
  if (!copyright || (*copyright && !r.take(72))) return false;
  r.take(2);  // original or copy, home
  auto variable = r.take(1);
  auto bitrate = r.take(23);
  auto programs = r.take(4);
  if (!variable || !bitrate || !programs || (*variable == 0 && !r.take(20))) return false;  // buffer fullness
  // The first program: its rate, and a channel for each element (two for a channel pair).
  r.take(4 + 2);  // element tag, object type
  auto rate = r.take(4);
  auto front = r.take(4), side = r.take(4), back = r.take(4), lfe = r.take(2);
  if (!rate || !lfe || *rate >= std::size(kRates) || !r.take(3 + 4)) return false;  // data and coupling elements
  for (int mixdown : {4, 4, 3})
    if (auto present = r.take(1); !present || (*present && !r.take(mixdown))) return false;
  uint32_t channels = *lfe;
  for (uint32_t i = 0; i < *front + *side + *back; ++i) {
    auto pair = r.take(1);
    if (!pair || !r.take(4)) return false;
    channels += *pair ? 2 : 1;
  }
  if (*bitrate == 0) return false;
  m.set("bitrate", Val{*bitrate / 1000.0});
  m.set("samplerate", Val{static_cast<double>(kRates[*rate])});
  if (channels > 0) m.set("channels", Val{static_cast<double>(channels)});
  m.set("duration", Val{static_cast<double>(src.file.size) * 8 / *bitrate});
  return true;
}

}  // namespace

bool adts(const Source& src, Map& m) {
  if (adif(src, m)) return true;
  const uint64_t start = after_id3v2(src.head);
  if (start >= src.file.size) return false;
  // Most streams start within the head, which is looked at in place rather than copied.
  std::string read;
  std::string_view window;
  if (start + 7 <= src.head.size()) window = std::string_view(src.head).substr(start, kWindow);
  else if (auto r = platform::read_at(src.file, start, kWindow)) window = read = std::move(*r);
  auto first = frame_at(window, 0);
  // Two frames in a row (or one that fills the file), so that a stray sync word in other data is
  // not taken for AAC.
  if (!first || !(frame_at(window, first->length) || start + first->length == src.file.size)) return false;
  uint64_t bytes = 0, samples = 0;
  for (size_t p = 0;;) {
    auto f = frame_at(window, p);
    if (!f || p + f->length > window.size()) break;
    bytes += f->length;
    samples += static_cast<uint64_t>(f->samples);
    p += f->length;
  }
  if (bytes == 0) return false;
  const double walked = static_cast<double>(samples) / first->rate;
  const double seconds = walked * static_cast<double>(src.file.size - start) / static_cast<double>(bytes);
  m.set("duration", Val{seconds});
  m.set("bitrate", Val{std::round(static_cast<double>(bytes) * 8 / walked / 1000)});
  m.set("samplerate", Val{static_cast<double>(first->rate)});
  if (first->channels > 0) m.set("channels", Val{static_cast<double>(first->channels == 7 ? 8 : first->channels)});
  return true;
}

}  // namespace vorl::meta
