// Width and height from an image header, for images whose EXIF does not give them: the PNG
// header, the GIF screen, the first start-of-frame segment within the first MiB of a JPEG, or
// the first IFD of a BigTIFF. And a HEIF or AVIF file's size from its primary item, before EXIF's.
#include <algorithm>
#include <array>
#include <string_view>

#include "base/bytes.h"
#include "meta/bmff.h"
#include "meta/readers.h"
#include "meta/sniff.h"
#include "platform/fs.h"

namespace vorl::meta {

namespace {

constexpr size_t kJpegScan = 1 << 20;

// A size field of at most 4 bytes, big-endian (PNG, JPEG) or a little-endian 2-byte one (GIF).
uint32_t be32(std::string_view b, size_t at, size_t n) { return static_cast<uint32_t>(be(b, at, n)); }
uint32_t le16(std::string_view b, size_t at) { return static_cast<uint32_t>(le(b, at, 2)); }

struct Size {
  uint32_t width = 0, height = 0;
};

// Walks segment headers to the first start-of-frame marker (C0 to CF but not C4, C8, CC).
Size jpeg(std::string_view b) {
  if (b.size() < 12) return {};
  size_t p = 2;
  for (;;) {
    if (static_cast<unsigned char>(b[p]) != 0xFF) return {};
    unsigned m = static_cast<unsigned char>(b[p + 1]);
    if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) return {be32(b, p + 7, 2), be32(b, p + 5, 2)};
    p += 2 + be(b, p + 2, 2);
    if (p + 9 >= b.size()) return {};
  }
}

// BigTIFF, which the EXIF reader does not know: ImageWidth and ImageLength of IFD0, where 64-bit
// counts and offsets take the place of TIFF's 32-bit ones.
Size bigtiff(const Source& src) {
  std::string_view h = src.head;
  const bool little = h.starts_with(std::string_view("II\x2B\0\x08\0\0\0", 8));
  if (!little && !h.starts_with(std::string_view("MM\0\x2B\0\x08\0\0", 8))) return {};
  auto num = [little](std::string_view b, size_t at, size_t n) { return little ? le(b, at, n) : be(b, at, n); };
  auto count = src.bytes(num(h, 8, 8), 8);
  if (!count) return {};
  const uint64_t entries = std::min<uint64_t>(num(*count, 0, 8), 4096);
  auto ifd = src.bytes(num(h, 8, 8) + 8, entries * 20);
  if (!ifd) return {};
  Size s;
  for (uint64_t i = 0; i < entries; ++i) {
    const size_t e = static_cast<size_t>(i * 20);
    const uint64_t tag = num(*ifd, e, 2), type = num(*ifd, e + 2, 2), n = num(*ifd, e + 4, 8);
    const size_t width = type == 3 ? 2 : type == 4 ? 4 : type == 16 ? 8 : 0;  // SHORT, LONG, LONG8
    if (n != 1 || width == 0 || (tag != 0x100 && tag != 0x101)) continue;
    const uint64_t v = num(*ifd, e + 12, width);
    (tag == 0x100 ? s.width : s.height) = v > UINT32_MAX ? 0 : static_cast<uint32_t>(v);
  }
  return s;
}

Size header_size(const Source& src) {
  std::string_view h = src.head;
  if (h.size() < 24) return {};
  if (is_png(h) && h.substr(12, 4) == "IHDR") return {be32(h, 16, 4), be32(h, 20, 4)};
  if (h.starts_with("GIF8")) return {le16(h, 6), le16(h, 8)};
  if (h.starts_with("II\x2B") || h.starts_with(std::string_view("MM\0\x2B", 4))) return bigtiff(src);
  if (!is_jpeg(h)) return {};
  Size s = jpeg(h.substr(0, kJpegScan));
  // Most frames start within the head; otherwise look again in the first MiB.
  if (s.width == 0 && h.size() < kJpegScan && !src.whole())
    if (auto body = platform::read_at(src.file, 0, std::min<uint64_t>(src.file.size, kJpegScan))) s = jpeg(*body);
  return s;
}

// The primary item's picture as a decoder puts it out, from the payload of the file's meta box.
// Its ispe property is the size coded (a grid's: the size assembled); its transformations then
// apply in the order they are associated: clap cuts to the clean aperture, an irot of 90 or 270
// degrees swaps the sides (imir mirrors, which keeps them).
Size heif_primary(std::string_view meta) {
  if (meta.size() < 4) return {};
  meta.remove_prefix(4);  // version and flags
  auto pitm = find_box(meta, "pitm");
  auto iprp = find_box(meta, "iprp");
  auto ipco = iprp ? find_box(*iprp, "ipco") : std::nullopt;
  if (!pitm || !ipco) return {};
  BoxFields p{*pitm};
  const uint64_t version = p.take(1);
  p.skip(3);  // flags
  const uint64_t primary = p.take(version == 0 ? 2 : 4);
  if (!p.ok) return {};

  // The primary item's first association list (an entry counts at most 255).
  std::array<uint64_t, 255> wanted{};
  size_t n = 0;
  each_box(*iprp, [&](const Box& b) {
    if (b.type != "ipma") return true;
    BoxFields r{b.payload};
    const uint64_t version = r.take(1), flags = r.take(3);
    const size_t index_size = (flags & 1) ? 2 : 1;
    for (uint64_t count = r.take(4), i = 0; r.ok && i < count; ++i) {
      const uint64_t id = r.take(version == 0 ? 2 : 4), k = r.take(1);
      if (id != primary) {
        r.skip(k * index_size);
        continue;
      }
      for (uint64_t j = 0; j < k; ++j) {
        const uint64_t index = r.take(index_size) & (index_size == 2 ? 0x7FFF : 0x7F);  // without "essential"
        if (r.ok) wanted[n++] = index;
      }
      return false;
    }
    return true;
  });
  // Those properties (1-based indexes into ipco), found in one walk that ends at the last wanted.
  const uint64_t last = n == 0 ? 0 : *std::max_element(wanted.begin(), wanted.begin() + n);
  std::array<Box, 255> props{};
  uint64_t index = 0;
  each_box(*ipco, [&](const Box& b) {
    ++index;
    for (size_t j = 0; j < n; ++j)
      if (wanted[j] == index) props[j] = b;
    return index < last;
  });

  Size s;
  for (size_t j = 0; j < n && s.width == 0; ++j) {
    if (props[j].type != "ispe") continue;
    BoxFields r{props[j].payload, 4};
    const uint64_t w = r.take(4), h = r.take(4);
    if (!r.ok || w == 0 || h == 0) return {};
    s = {static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
  }
  if (s.width == 0) return {};
  for (size_t j = 0; j < n; ++j) {
    const Box& b = props[j];
    if (b.type == "irot" && !b.payload.empty() && (b.payload[0] & 1)) std::swap(s.width, s.height);
    if (b.type != "clap") continue;
    BoxFields r{b.payload};
    const uint64_t wn = r.take(4), wd = r.take(4), hn = r.take(4), hd = r.take(4);
    if (!r.ok || wd == 0 || hd == 0) continue;
    // Each side rounded to the nearest pixel, and never beyond the picture it cuts.
    const uint64_t w = (2 * wn + wd) / (2 * wd), h = (2 * hn + hd) / (2 * hd);
    if (w == 0 || h == 0) continue;
    s = {static_cast<uint32_t>(std::min<uint64_t>(w, s.width)), static_cast<uint32_t>(std::min<uint64_t>(h, s.height))};
  }
  return s;
}

// Sets width and height; false, with `m` untouched, for a size of no pixels.
bool put_size(Size s, Map& m) {
  if (s.width == 0 || s.height == 0) return false;
  m.set("width", Val{static_cast<double>(s.width)});
  m.set("height", Val{static_cast<double>(s.height)});
  return true;
}

}  // namespace

bool heif_size(const Source& src, Map& m) {
  if (src.head.size() < 12 || src.head.substr(4, 4) != "ftyp") return false;
  auto meta = top_level_box(src, "meta");
  return put_size(meta ? heif_primary(*meta) : Size{}, m);
}

void png_size(const Source& src, Map& m) { put_size(header_size(src), m); }

}  // namespace vorl::meta
