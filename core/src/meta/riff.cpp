// The chunks of RIFF files (WAV, RF64, AVI) and of AIFF, their big-endian ancestor: the format
// chunk's rate and channels, the length of the sample data, an AVI's streams. Only chunk headers
// and the few small chunks that describe the streams are read, never the samples.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "base/bytes.h"
#include "meta/readers.h"

namespace vorl::meta {

namespace {

constexpr uint64_t kMaxHeaderChunk = 1 << 16;  // larger "fmt " or "avih" chunks are not what they claim
constexpr int kMaxChunks = 4096;               // a walk over a broken file ends

struct Chunk {
  std::string id;
  uint64_t at, size;  // of the payload; the size as stored
};

// Walks the chunks from `from` to `to`, calling fn(chunk) for each; fn returns false to stop.
// Chunks are padded to an even length.
template <class Fn>
void chunks(const Source& s, uint64_t from, uint64_t to, bool big, Fn fn) {
  for (int n = 0; n < kMaxChunks && from + 8 <= to; ++n) {
    auto h = s.bytes(from, 8);
    if (!h) return;
    Chunk c{h->substr(0, 4), from + 8, big ? be(*h, 4, 4) : le(*h, 4, 4)};
    if (!fn(c)) return;
    const uint64_t next = c.at + c.size + (c.size & 1);
    if (next <= from) return;
    from = next;
  }
}

std::string payload(const Source& s, const Chunk& c, uint64_t want) {
  return s.bytes(c.at, std::min({c.size, want, kMaxHeaderChunk})).value_or("");
}

// WAVE and RF64 (whose 32-bit sizes say 0xFFFFFFFF, the true ones being in the "ds64" chunk).
void wave(const Source& s, Map& m) {
  uint64_t byte_rate = 0, data = 0, rf64_data = 0;
  bool have_data = false;
  chunks(s, 12, s.file.size, false, [&](const Chunk& c) {
    if (c.id == "ds64") {
      std::string p = payload(s, c, 16);
      if (p.size() >= 16) rf64_data = le(p, 8, 8);
    } else if (c.id == "fmt ") {
      std::string p = payload(s, c, 16);
      if (p.size() < 16) return true;
      put_number(m, "channels", static_cast<double>(le(p, 2, 2)));
      put_number(m, "samplerate", static_cast<double>(le(p, 4, 4)));
      byte_rate = le(p, 8, 4);
    } else if (c.id == "data") {
      // A size of 0 or one past the end (a stream written without going back): the rest of the file.
      const uint64_t rest = s.file.size - std::min(c.at, s.file.size);
      data = c.size == 0xFFFFFFFF && rf64_data ? rf64_data : c.size;
      if (data == 0 || data > rest) data = rest;
      have_data = true;
      return false;
    }
    return true;
  });
  if (byte_rate == 0) return;
  put_number(m, "bitrate", byte_rate * 8 / 1000.0);
  if (have_data) put_number(m, "duration", static_cast<double>(data) / static_cast<double>(byte_rate));
}

// AVI: the main header's size and frames, each stream's header and format.
void avi(const Source& s, Map& m) {
  double frame_secs = 0, frames = 0, video_secs = 0;
  std::string stream_type;
  bool audio = false;
  auto walk = [&](auto& self, uint64_t from, uint64_t to) -> void {
    chunks(s, from, to, false, [&](const Chunk& c) {
      if (c.id == "LIST") {
        auto type = s.bytes(c.at, 4);
        if (type && (*type == "hdrl" || *type == "strl")) self(self, c.at + 4, std::min(c.at + c.size, s.file.size));
        return !type || *type != "movi";  // the frames follow: nothing more to learn
      }
      if (c.id == "avih") {
        std::string p = payload(s, c, 40);
        if (p.size() < 40) return true;
        frame_secs = static_cast<double>(le(p, 0, 4)) / 1e6;
        frames = static_cast<double>(le(p, 16, 4));
        put_number(m, "width", static_cast<double>(le(p, 32, 4)));
        put_number(m, "height", static_cast<double>(le(p, 36, 4)));
      } else if (c.id == "strh") {
        std::string p = payload(s, c, 36);
        stream_type = p.substr(0, 4);
        if (p.size() >= 36 && stream_type == "vids" && video_secs == 0) {
          const double scale = static_cast<double>(le(p, 20, 4)), rate = static_cast<double>(le(p, 24, 4));
          if (rate > 0) video_secs = static_cast<double>(le(p, 32, 4)) * scale / rate;
        }
      } else if (c.id == "strf" && stream_type == "auds" && !audio) {
        std::string p = payload(s, c, 12);
        if (p.size() < 12) return true;
        audio = true;  // the first audio stream's
        put_number(m, "channels", static_cast<double>(le(p, 2, 2)));
        put_number(m, "samplerate", static_cast<double>(le(p, 4, 4)));
        put_number(m, "bitrate", static_cast<double>(le(p, 8, 4)) * 8 / 1000.0);
      }
      return true;
    });
  };
  walk(walk, 12, s.file.size);
  put_number(m, "duration", video_secs > 0 ? video_secs : frames * frame_secs);
}

// An 80-bit IEEE extended number, as AIFF stores its sample rate.
double extended(std::string_view b, size_t at) {
  const int exponent = static_cast<int>(be(b, at, 2) & 0x7FFF);
  const uint64_t mantissa = be(b, at + 2, 8);
  if (exponent == 0 && mantissa == 0) return 0;
  return std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
}

void aiff(const Source& s, Map& m, bool compressed_kind) {
  double rate = 0, frames = 0, channels = 0, bits = 0;
  uint64_t sound = 0;
  bool pcm = !compressed_kind;
  chunks(s, 12, s.file.size, true, [&](const Chunk& c) {
    if (c.id == "COMM") {
      std::string p = payload(s, c, 22);
      if (p.size() < 18) return true;
      channels = static_cast<double>(be(p, 0, 2));
      frames = static_cast<double>(be(p, 2, 4));
      bits = static_cast<double>(be(p, 6, 2));
      rate = extended(p, 8);
      // AIFF-C: uncompressed only under these names.
      if (compressed_kind && p.size() >= 22) {
        std::string_view type = std::string_view(p).substr(18, 4);
        pcm = type == "NONE" || type == "sowt" || type == "twos" || type == "raw ";
      }
    } else if (c.id == "SSND") {
      sound = std::min(c.size, s.file.size - std::min(c.at, s.file.size));
    }
    return true;
  });
  if (!(rate > 0)) return;
  put_number(m, "channels", channels);
  put_number(m, "samplerate", std::round(rate));
  const double secs = frames / rate;
  put_number(m, "duration", secs);
  put_number(m, "bitrate", pcm ? rate * channels * bits / 1000 : secs > 0 ? sound * 8 / secs / 1000 : 0);
}

}  // namespace

bool riff(const Source& s, Map& m) {
  std::string_view h = s.head;
  if (h.size() < 12) return false;
  const std::string_view form = h.substr(0, 4), type = h.substr(8, 4);
  if ((form == "RIFF" || form == "RF64") && type == "WAVE") wave(s, m);
  else if (form == "RIFF" && type == "AVI ") avi(s, m);
  else if (form == "FORM" && (type == "AIFF" || type == "AIFC")) aiff(s, m, type == "AIFC");
  else return false;
  return true;
}

}  // namespace vorl::meta
