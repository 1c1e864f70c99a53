// The pages of an Ogg file: each stream's first packet (Vorbis, Opus, FLAC, Speex or Theora
// identification header) names its rate, channels, nominal bit rate or picture size, and the last
// page of the first audio stream its length. Streams may be interleaved (a Theora video with its
// Vorbis sound); only the pages at the start and the end of the file are read.
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/text.h"
#include "meta/audio_fields.h"
#include "meta/readers.h"

namespace vorl::meta {

namespace {

constexpr size_t kTail = 64 << 10;  // where the last page is looked for

struct Page {
  bool first;  // of its stream
  uint64_t granule;
  uint32_t serial;
  std::string_view lacing, body;  // the segments' lengths, and the segments
  size_t length;                  // header and body
};

std::optional<Page> page_at(std::string_view b, size_t at) {
  if (b.size() < at + 27 || b.substr(at, 4) != "OggS" || b[at + 4] != 0) return std::nullopt;
  const size_t segments = static_cast<unsigned char>(b[at + 26]);
  if (b.size() < at + 27 + segments) return std::nullopt;
  size_t body = 0;
  for (size_t i = 0; i < segments; ++i) body += static_cast<unsigned char>(b[at + 27 + i]);
  const size_t start = at + 27 + segments;
  if (b.size() < start + body) return std::nullopt;
  return Page{(b[at + 5] & 2) != 0, le(b, at + 6, 8), static_cast<uint32_t>(le(b, at + 14, 4)),
              b.substr(at + 27, segments), b.substr(start, body), 27 + segments + body};
}

// The audio stream chosen: its serial, its rate, what its granule positions count from.
struct Audio {
  uint32_t serial = 0;
  double rate = 0;
  uint64_t skip = 0;  // Opus: samples to drop at the start
};

// The identification header of a stream; true for an audio stream, whose details fill `a`.
bool identify(std::string_view p, Map& m, Audio& a, bool properties) {
  if (p.starts_with("\x80theora") && p.size() >= 20) {
    put_number(m, "width", static_cast<double>(be(p, 14, 3)));
    put_number(m, "height", static_cast<double>(be(p, 17, 3)));
    return false;
  }
  double rate = 0, channels = 0, bitrate = 0;
  if (p.starts_with("\x01vorbis") && p.size() >= 28) {
    channels = static_cast<double>(p[11] & 0xFF);
    rate = static_cast<double>(le(p, 12, 4));
    bitrate = static_cast<int32_t>(le(p, 20, 4)) / 1000.0;  // the nominal rate; 0 or less when unset
  } else if (p.starts_with("OpusHead") && p.size() >= 19) {
    channels = static_cast<double>(p[9] & 0xFF);
    rate = 48000;  // Opus always decodes at 48 kHz
    a.skip = le(p, 10, 2);
  } else if (p.starts_with("\x7F" "FLAC") && p.size() >= 35 && p.substr(9, 4) == "fLaC") {
    const uint64_t bits = be(p, 27, 8);
    rate = static_cast<double>(bits >> 44);
    channels = static_cast<double>(((bits >> 41) & 7) + 1);
  } else if (p.starts_with("Speex   ") && p.size() >= 56) {
    rate = static_cast<double>(le(p, 36, 4));
    channels = static_cast<double>(le(p, 48, 4));
    bitrate = static_cast<int32_t>(le(p, 52, 4)) / 1000.0;
  } else {
    return false;
  }
  a.rate = rate;
  if (properties) {
    put_number(m, "samplerate", rate);
    put_number(m, "channels", channels);
    put_number(m, "bitrate", bitrate);
  }
  return true;
}

// The granule position of the stream's last page in the tail of the file.
std::optional<uint64_t> last_granule(std::string_view tail, uint32_t serial) {
  std::optional<uint64_t> last;
  for (size_t at = tail.find("OggS"); at != std::string_view::npos; at = tail.find("OggS", at + 1))
    if (auto p = page_at(tail, at); p && p->serial == serial && p->granule != ~uint64_t{0}) last = p->granule;
  return last;
}

// The second packet of a stream (its comments), put together from its pages in the head.
std::string comment_packet(std::string_view h, uint32_t serial) {
  std::string packet;
  int packets = 0;
  for (size_t at = 0;;) {
    auto p = page_at(h, at);
    if (!p) return {};
    at += p->length;
    if (p->serial != serial) continue;
    size_t offset = 0;
    for (unsigned char lace : p->lacing) {
      if (packets == 1) packet.append(p->body.substr(offset, lace));
      offset += lace;
      if (lace < 255 && packets++ == 1) return packet;
    }
  }
}

// Vorbis comments ("KEY=value") by their keys, as the tag reader presents them.
struct Comments {
  std::vector<std::pair<std::string, std::string>> items;
  std::string get(std::initializer_list<const char*> keys) const {
    for (const char* k : keys)
      for (const auto& [key, value] : items)
        if (key == k && !text::trim(value).empty()) return std::string(text::trim(value));
    return {};
  }
};

std::optional<Comments> comments(std::string_view p) {
  if (p.starts_with("\x03vorbis")) p.remove_prefix(7);
  else if (p.starts_with("OpusTags")) p.remove_prefix(8);
  else return std::nullopt;
  auto take = [&p]() -> std::optional<std::string_view> {
    if (p.size() < 4 || le(p, 0, 4) > p.size() - 4) return std::nullopt;
    std::string_view out = p.substr(4, le(p, 0, 4));
    p.remove_prefix(4 + out.size());
    return out;
  };
  if (!take() || p.size() < 4) return std::nullopt;  // the vendor
  const uint64_t count = le(p, 0, 4);
  p.remove_prefix(4);
  Comments c;
  for (uint64_t i = 0; i < count; ++i) {
    auto item = take();
    if (!item) break;
    const size_t eq = item->find('=');
    if (eq == std::string_view::npos) continue;
    std::string key(item->substr(0, eq));  // ASCII, in any case
    for (char& ch : key) ch = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
    c.items.emplace_back(std::move(key), text::lossy(item->substr(eq + 1)));
  }
  return c;
}

}  // namespace

bool ogg(const Source& s, Map& m, AudioProperties properties) {
  std::string_view h = s.head;
  if (!h.starts_with("OggS")) return false;
  const bool wanted = properties == AudioProperties::Read;
  // The first pages of each stream come before any other of its pages.
  std::optional<Audio> audio;
  int streams = 0;
  for (size_t at = 0;;) {
    auto p = page_at(h, at);
    if (!p || !p->first) break;
    Audio a{p->serial};
    if (identify(p->body, m, a, wanted && !audio) && !audio) audio = a;
    at += p->length;
    ++streams;
  }
  // The tag reader reads no Ogg file of several streams (a video with its sound): their comments.
  if (streams > 1 && audio)
    if (auto c = comments(comment_packet(h, audio->serial))) audio_fields::fill(*c, m);
  if (!wanted || !audio || !(audio->rate > 0)) return true;
  const uint64_t from = s.file.size - std::min<uint64_t>(s.file.size, kTail);
  auto tail = s.bytes(from, s.file.size - from);
  if (!tail) return true;
  if (auto g = last_granule(*tail, audio->serial); g && *g > audio->skip)
    put_number(m, "duration", static_cast<double>(*g - audio->skip) / audio->rate);
  return true;
}

}  // namespace vorl::meta
