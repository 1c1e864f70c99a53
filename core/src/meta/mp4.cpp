// The boxes of an ISO base media file (MP4, MOV, M4A, 3GP): duration and creation time from the
// movie header, picture size from the first visual track. Only box headers and the movie box are
// read, never the media data.
#include <array>
#include <optional>
#include <string_view>

#include "base/bytes.h"
#include "meta/aac.h"
#include "meta/bmff.h"
#include "meta/readers.h"
#include "platform/fs.h"

namespace vorl::meta {

namespace {

constexpr int64_t kSecsFrom1904 = 2082844800;  // 1904-01-01 to 1970-01-01

// Children of a box: plain 32-bit sizes only, stopping at the first that does not fit.
std::vector<Box> children(std::string_view b) {
  std::vector<Box> out;
  while (b.size() >= 4) {
    uint64_t size = be(b, 0, 4);
    if (size < 8 || size > b.size()) break;
    out.push_back({b.substr(4, 4), b.substr(8, size - 8)});
    b.remove_prefix(size);
  }
  return out;
}

void movie_header(std::string_view p, Map& m) {
  const bool v1 = p[0] == 1;
  const size_t created_at = 4, created_len = v1 ? 8 : 4;
  const size_t scale_at = v1 ? 20 : 12, duration_at = v1 ? 24 : 16, duration_len = v1 ? 8 : 4;
  if (p.size() < created_at + created_len) return;
  if (p.size() >= duration_at + duration_len) {
    uint64_t scale = be(p, scale_at, 4);
    if (scale != 0) m.set("duration", Val{static_cast<double>(be(p, duration_at, duration_len)) / scale});
  }
  uint64_t created = be(p, created_at, created_len);
  if (created != 0 && created <= static_cast<uint64_t>(INT64_MAX) - kSecsFrom1904)
    m.set("recorded", Val{Instant{static_cast<int64_t>(created) - kSecsFrom1904, 0}});
}

// The first track header with a picture size; audio tracks have none.
void track(std::string_view p, Map& m) {
  for (const Box& b : children(p)) {
    if (b.type != "tkhd" || b.payload.empty()) continue;
    const size_t at = b.payload[0] == 1 ? 88 : 76;
    if (b.payload.size() < at + 8) continue;
    uint64_t w = be(b.payload, at, 4) >> 16, h = be(b.payload, at + 4, 4) >> 16;
    if (w == 0 || h == 0) continue;
    m.set("width", Val{static_cast<double>(w)});
    m.set("height", Val{static_cast<double>(h)});
    return;
  }
}

// The first of children(p) of a type.
std::optional<Box> child(std::string_view p, std::string_view type) {
  for (const Box& b : children(p))
    if (b.type == type) return b;
  return std::nullopt;
}

// AAC's rate from the decoder configuration in the sample entry's esds box (an AudioSpecificConfig
// in a DecoderSpecificInfo, in a DecoderConfigDescriptor, in an ES_Descriptor): the entry's own rate
// field is often not it (44100 left by writers for 32 kHz sound; the core's half rate where SBR
// doubles it, as signalled after the core's configuration or by the object type itself).
std::optional<uint64_t> aac_rate(std::string_view esds) {
  auto byte = [&](size_t i) { return i < esds.size() ? static_cast<unsigned>(static_cast<unsigned char>(esds[i])) : 0x100u; };
  size_t at = 4;  // after the version and flags
  // A descriptor's tag, then its length in 1 to 4 bytes of 7 bits each.
  auto descriptor = [&](unsigned tag) {
    if (byte(at++) != tag) return false;
    for (int i = 0; i < 4; ++i)
      if (byte(at++) < 0x80) return true;
    return false;
  };
  if (!descriptor(0x03)) return std::nullopt;
  const unsigned flags = byte(at + 2);
  at += 3 + ((flags & 0x80) ? 2 : 0);
  if (flags & 0x40) at += 1 + byte(at);  // a URL
  at += (flags & 0x20) ? 2 : 0;
  if (!descriptor(0x04) || byte(at) != 0x40) return std::nullopt;  // MPEG-4 audio
  at += 13;
  if (!descriptor(0x05) || at >= esds.size()) return std::nullopt;
  aac::Bits bits{esds.substr(at)};
  auto rate = [&]() -> std::optional<uint64_t> {
    auto index = bits.take(4);
    if (!index) return std::nullopt;
    if (*index == 15) return bits.take(24);
    return *index < std::size(aac::kRates) ? std::optional<uint64_t>(aac::kRates[*index]) : std::nullopt;
  };
  auto type = bits.take(5);
  auto core = rate();
  if (!type || !core || !bits.take(4)) return std::nullopt;  // the channels come from the entry
  if (*type == 5 || *type == 29) return rate();               // SBR: the extension's rate
  // After a plain core's configuration (frame length, no core coder, no extension flag), SBR
  // may be signalled by a sync word.
  if ((*type == 2 || *type == 1 || *type == 4) && bits.take(1) && bits.take(2) == uint64_t{0} &&
      bits.take(11) == uint64_t{0x2B7} && bits.take(5) == uint64_t{5} && bits.take(1) == uint64_t{1})
    if (auto extended = rate()) return extended;
  return core;
}

// A sound track's rate and channels from its first sample entry, and its bit rate from the sizes
// of its samples over its length: for codecs the tag reader does not know (AC-3, Opus in MP4, the
// sound of a QuickTime movie). The tag reader replaces them where it knows better.
void sound(std::string_view trak, Map& m) {
  auto mdia = child(trak, "mdia");
  auto hdlr = mdia ? child(mdia->payload, "hdlr") : std::nullopt;
  if (!hdlr || hdlr->payload.size() < 12 || hdlr->payload.substr(8, 4) != "soun") return;
  auto mdhd = child(mdia->payload, "mdhd");
  auto minf = child(mdia->payload, "minf");
  auto stbl = minf ? child(minf->payload, "stbl") : std::nullopt;
  if (!mdhd || !stbl || mdhd->payload.empty()) return;
  auto stsd = child(stbl->payload, "stsd");
  if (!stsd || stsd->payload.size() < 8 + 8 + 28) return;
  std::string_view entry = stsd->payload.substr(16);  // after the count and the entry's own header
  const uint64_t channels = be(entry, 16, 2), rate = be(entry, 24, 4) >> 16;
  if (channels == 0 || rate == 0) return;
  m.set("channels", Val{static_cast<double>(channels)});
  m.set("samplerate", Val{static_cast<double>(rate)});
  if (stsd->payload.substr(12, 4) == "mp4a")
    if (const size_t esds = entry.find("esds", 28); esds != std::string_view::npos && esds >= 4)
      if (auto aac = aac_rate(entry.substr(esds + 4, be(entry, esds - 4, 4) - 8)); aac && *aac > 0)
        m.set("samplerate", Val{static_cast<double>(*aac)});
  // AC-3 declares its bit rate (dac3: a code after 19 bits of other fields).
  static constexpr int kAc3Rates[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 576, 640};
  if (const size_t dac3 = entry.find("dac3", 28); dac3 != std::string_view::npos && dac3 + 7 <= entry.size()) {
    const uint64_t code = (be(entry, dac3 + 4, 3) >> 5) & 0x1F;
    if (code < std::size(kAc3Rates)) return m.set("bitrate", Val{static_cast<double>(kAc3Rates[code])});
  }
  const std::string_view h = mdhd->payload;
  const bool v1 = h[0] == 1;
  if (h.size() < (v1 ? 32u : 20u)) return;
  const double scale = static_cast<double>(be(h, v1 ? 20 : 12, 4)), length = static_cast<double>(be(h, v1 ? 24 : 16, v1 ? 8 : 4));
  auto stsz = child(stbl->payload, "stsz");
  if (!stsz || stsz->payload.size() < 12 || scale == 0 || length == 0) return;
  const std::string_view z = stsz->payload;
  const uint64_t fixed = be(z, 4, 4), count = be(z, 8, 4);
  double bytes = static_cast<double>(fixed) * static_cast<double>(count);
  if (fixed == 0) {
    if ((z.size() - 12) / 4 < count) return;
    for (uint64_t i = 0; i < count; ++i) bytes += static_cast<double>(be(z, 12 + 4 * i, 4));
  }
  if (bytes > 0) m.set("bitrate", Val{bytes * 8 / (length / scale) / 1000});
}

void movie(std::string_view moov, Map& m) {
  for (const Box& b : children(moov)) {
    if (b.type == "mvhd" && !b.payload.empty()) movie_header(b.payload, m);
    else if (b.type == "trak") {
      if (!m.has("width")) track(b.payload, m);
      if (!m.has("samplerate")) sound(b.payload, m);
    }
  }
}

}  // namespace

std::array<std::string, 4> canon_raw_tiffs(const Source& src) {
  static constexpr std::string_view kCanon("\x85\xC0\xB6\x87\x82\x0F\x11\xE0\x81\x11\xF4\xCE\x46\x2B\x6A\x48", 16);
  std::array<std::string, 4> out;
  if (src.head.size() < 12 || src.head.substr(4, 8) != "ftypcrx ") return out;
  auto moov = top_level_box(src, "moov");
  if (!moov) return out;
  for (const Box& b : children(*moov)) {
    if (b.type != "uuid" || !b.payload.starts_with(kCanon)) continue;
    for (const Box& c : children(b.payload.substr(16)))
      if (c.type.starts_with("CMT") && c.type[3] >= '1' && c.type[3] <= '4') out[c.type[3] - '1'] = c.payload;
    break;
  }
  return out;
}

std::string heif_exif(const Source& src) {
  auto meta = top_level_box(src, "meta");
  if (!meta || meta->size() < 4) return {};
  const std::string_view items = std::string_view(*meta).substr(4);  // after the version and flags
  auto iinf = child(items, "iinf");
  if (!iinf || iinf->payload.size() < 6) return {};
  // The Exif item: its number from the item information (infe, version 2 or 3).
  const size_t count_size = iinf->payload[0] == 0 ? 2 : 4;
  uint64_t exif = 0;
  for (const Box& e : children(iinf->payload.substr(4 + count_size))) {
    if (e.type != "infe" || e.payload.size() < 4) continue;
    const bool v3 = e.payload[0] == 3;
    if ((e.payload[0] != 2 && !v3) || e.payload.size() < (v3 ? 14u : 12u)) continue;
    if (e.payload.substr(v3 ? 10 : 8, 4) == "Exif") exif = be(e.payload, 4, v3 ? 4 : 2);
  }
  auto iloc = exif ? child(items, "iloc") : std::nullopt;
  if (!iloc || iloc->payload.size() < 8) return {};
  // Where it lies (iloc, versions 0 to 2): the first extent of the file's own data.
  std::string_view l = iloc->payload;
  const int version = l[0];
  BoxFields r{l, 4};
  const uint64_t sizes = r.take(2);
  const size_t offset_size = (sizes >> 12) & 0xF, length_size = (sizes >> 8) & 0xF;
  const size_t base_size = (sizes >> 4) & 0xF, index_size = version > 0 ? sizes & 0xF : 0;
  const size_t id_size = version == 2 ? 4 : 2;
  for (uint64_t count = r.take(id_size), i = 0; r.ok && i < count; ++i) {
    const uint64_t id = r.take(id_size), method = version > 0 ? r.take(2) : 0;
    const uint64_t reference = r.take(2), base = r.take(base_size);
    for (uint64_t extents = r.take(2), e = 0; r.ok && e < extents; ++e) {
      r.take(index_size);
      const uint64_t offset = r.take(offset_size), length = r.take(length_size);
      if (!r.ok || id != exif || e > 0) continue;
      if ((method & 0xF) != 0 || reference != 0 || length < 4 || length > kLargestBoxRead) return {};
      auto block = src.bytes(base + offset, length);
      if (!block) return {};
      // A 4-byte offset to the TIFF header leads the item.
      const uint64_t skip = 4 + be(*block, 0, 4);
      return skip < block->size() ? block->substr(skip) : std::string();
    }
  }
  return {};
}

void mp4(const Source& src, Map& m) {
  if (auto moov = top_level_box(src, "moov")) movie(*moov, m);  // only the first movie box
}

}  // namespace vorl::meta
