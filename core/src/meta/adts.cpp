// Audio properties of raw AAC (ADTS) streams, which the tag reader does not measure: sample rate
// and channels from the first frame header, duration and bit rate from the frames in the first
// 64 KiB, extrapolated over the rest of the stream.
#include <cmath>
#include <iterator>
#include <string_view>

#include "meta/readers.h"

namespace vorl::meta {

namespace {

constexpr size_t kWindow = 64 << 10;
constexpr int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};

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

// Where the audio starts: after an ID3v2 tag, if there is one.
uint64_t stream_start(std::string_view h) {
  if (h.size() < 10 || !h.starts_with("ID3")) return 0;
  uint64_t size = 10 + ((byte(h, 3 + 2) & 0x10) ? 10 : 0);
  for (int i = 6; i < 10; ++i) size += static_cast<uint64_t>(byte(h, i) & 0x7F) << (7 * (9 - i));
  return size;
}

}  // namespace

bool adts(const Source& src, Map& m) {
  const uint64_t start = stream_start(src.head);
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
