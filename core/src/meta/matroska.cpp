// The EBML elements of Matroska and WebM files: duration and date from the segment's Info, the
// first video track's picture size and the first audio track's rate and channels from its Tracks.
// The top-level elements of the segment are walked by their headers until both are found; the
// clusters of frames are skipped unread.
#include <bit>
#include <cmath>
#include <cstring>
#include <string_view>

#include "base/bytes.h"
#include "meta/readers.h"

namespace vorl::meta {

namespace {

constexpr uint32_t kEbml = 0x1A45DFA3, kSegment = 0x18538067, kInfo = 0x1549A966, kTracks = 0x1654AE6B;
constexpr uint64_t kMaxRead = 1 << 20;     // an Info or Tracks element larger than this is skipped
constexpr int kMaxElements = 4096;         // top-level elements looked at, on a broken file too
constexpr int64_t kSecsTo2001 = 978307200;  // 1970-01-01 to 2001-01-01, Matroska's epoch

unsigned byte(std::string_view b, size_t i) { return static_cast<unsigned char>(b[i]); }

struct Element {
  uint32_t id = 0;
  uint64_t header = 0, size = 0;  // size ~0 when unknown
};

// The element header at the start of b: an ID of 1 to 4 bytes (marker kept), a size of 1 to 8.
std::optional<Element> header(std::string_view b) {
  if (b.empty()) return std::nullopt;
  const int id_len = std::countl_zero(static_cast<uint8_t>(byte(b, 0))) + 1;
  if (id_len > 4 || b.size() < static_cast<size_t>(id_len) + 1) return std::nullopt;
  Element e;
  e.id = static_cast<uint32_t>(be(b, 0, static_cast<size_t>(id_len)));
  const unsigned first = byte(b, id_len);
  const int size_len = std::countl_zero(static_cast<uint8_t>(first)) + 1;
  if (size_len > 8 || b.size() < static_cast<size_t>(id_len + size_len)) return std::nullopt;
  uint64_t size = first & (0xFFu >> size_len);
  bool all_ones = size == (0xFFu >> size_len);
  for (int i = 1; i < size_len; ++i) {
    size = size << 8 | byte(b, id_len + i);
    all_ones = all_ones && byte(b, id_len + i) == 0xFF;
  }
  e.header = static_cast<uint64_t>(id_len + size_len);
  e.size = all_ones ? ~uint64_t{0} : size;
  return e;
}

// Each child of a payload held in memory: fn(id, payload). Stops at one that does not fit.
template <class Fn>
void children(std::string_view b, Fn fn) {
  while (auto e = header(b)) {
    if (e->size > b.size() - e->header) return;
    fn(e->id, b.substr(e->header, e->size));
    b.remove_prefix(e->header + e->size);
  }
}

uint64_t uint(std::string_view b) { return be(b, 0, std::min<size_t>(b.size(), 8)); }

std::optional<double> real(std::string_view b) {
  if (b.size() == 4) return static_cast<double>(std::bit_cast<float>(static_cast<uint32_t>(uint(b))));
  if (b.size() == 8) return std::bit_cast<double>(uint(b));
  return std::nullopt;
}

void info(std::string_view b, Map& m) {
  double scale = 1e6, duration = 0;  // the time scale's default: milliseconds
  children(b, [&](uint32_t id, std::string_view p) {
    if (id == 0x2AD7B1) scale = static_cast<double>(uint(p));
    else if (id == 0x4489) duration = real(p).value_or(0);
    else if (id == 0x4461 && p.size() == 8 && !m.has("recorded")) {
      const int64_t ns = static_cast<int64_t>(uint(p));
      const int64_t secs = ns / 1'000'000'000 - (ns % 1'000'000'000 < 0);
      m.set("recorded", Val{Instant{kSecsTo2001 + secs, static_cast<uint32_t>(ns - secs * 1'000'000'000)}});
    }
  });
  put_number(m, "duration", duration * scale / 1e9);
}

void tracks(std::string_view b, Map& m) {
  bool video = false, audio = false;
  children(b, [&](uint32_t id, std::string_view entry) {
    if (id != 0xAE) return;
    children(entry, [&](uint32_t id, std::string_view p) {
      if (id == 0xE0 && !video) {
        double w = 0, h = 0;
        children(p, [&](uint32_t id, std::string_view v) {
          if (id == 0xB0) w = static_cast<double>(uint(v));
          if (id == 0xBA) h = static_cast<double>(uint(v));
        });
        if (w > 0 && h > 0) put_number(m, "width", w), put_number(m, "height", h), video = true;
      } else if (id == 0xE1 && !audio) {
        double rate = 8000, channels = 1;  // the defaults of an audio track
        children(p, [&](uint32_t id, std::string_view v) {
          if (id == 0xB5) rate = real(v).value_or(0);
          if (id == 0x9F) channels = static_cast<double>(uint(v));
        });
        put_number(m, "samplerate", rate), put_number(m, "channels", channels), audio = true;
      }
    });
  });
}

}  // namespace

bool matroska(const Source& s, Map& m) {
  auto ebml = header(s.head);
  if (!ebml || ebml->id != kEbml || ebml->size > s.file.size) return false;
  uint64_t at = ebml->header + ebml->size, end = s.file.size;
  bool seen_info = false, seen_tracks = false;
  for (int n = 0; n < kMaxElements && at < end && !(seen_info && seen_tracks); ++n) {
    auto h = s.bytes(at, std::min<uint64_t>(12, end - at));
    auto e = h ? header(*h) : std::nullopt;
    if (!e) break;
    if (e->id == kSegment) {  // its children are the top-level elements
      if (e->size != ~uint64_t{0}) end = std::min(end, at + e->header + e->size);
      at += e->header;
      continue;
    }
    if (e->size == ~uint64_t{0} || e->size > end - at - e->header) break;  // a cluster of unknown size: the frames
    if ((e->id == kInfo || e->id == kTracks) && e->size <= kMaxRead)
      if (auto p = s.bytes(at + e->header, e->size)) {
        if (e->id == kInfo) info(*p, m), seen_info = true;
        else tracks(*p, m), seen_tracks = true;
      }
    at += e->header + e->size;
  }
  return true;
}

}  // namespace vorl::meta
