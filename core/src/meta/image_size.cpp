// Width and height from an image header, for images whose EXIF does not give them: the PNG
// header, the GIF screen, the first start-of-frame segment within the first MiB of a JPEG, or
// the first IFD of a BigTIFF.
#include <algorithm>
#include <string_view>

#include "meta/readers.h"
#include "meta/sniff.h"
#include "platform/fs.h"

namespace vorl::meta {

namespace {

constexpr size_t kJpegScan = 1 << 20;

uint32_t be(std::string_view b, size_t at, size_t n) {
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

uint32_t le16(std::string_view b, size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}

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
    if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) return {be(b, p + 7, 2), be(b, p + 5, 2)};
    p += 2 + be(b, p + 2, 2);
    if (p + 9 >= b.size()) return {};
  }
}

uint64_t number(std::string_view b, size_t at, size_t n, bool little) {
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) v |= uint64_t{static_cast<unsigned char>(b[at + (little ? i : n - 1 - i)])} << (8 * i);
  return v;
}

// BigTIFF, which the EXIF reader does not know: ImageWidth and ImageLength of IFD0, where 64-bit
// counts and offsets take the place of TIFF's 32-bit ones.
Size bigtiff(const Source& src) {
  std::string_view h = src.head;
  const bool little = h.starts_with(std::string_view("II\x2B\0\x08\0\0\0", 8));
  if (!little && !h.starts_with(std::string_view("MM\0\x2B\0\x08\0\0", 8))) return {};
  auto num = [little](std::string_view b, size_t at, size_t n) { return number(b, at, n, little); };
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
  if (is_png(h) && h.substr(12, 4) == "IHDR") return {be(h, 16, 4), be(h, 20, 4)};
  if (h.starts_with("GIF8")) return {le16(h, 6), le16(h, 8)};
  if (h.starts_with("II\x2B") || h.starts_with(std::string_view("MM\0\x2B", 4))) return bigtiff(src);
  if (!is_jpeg(h)) return {};
  Size s = jpeg(h.substr(0, kJpegScan));
  // Most frames start within the head; otherwise look again in the first MiB.
  if (s.width == 0 && h.size() < kJpegScan && !src.whole())
    if (auto body = platform::read_at(src.file, 0, std::min<uint64_t>(src.file.size, kJpegScan))) s = jpeg(*body);
  return s;
}

}  // namespace

void png_size(const Source& src, Map& m) {
  Size s = header_size(src);
  if (s.width == 0 || s.height == 0) return;
  m.set("width", Val{static_cast<double>(s.width)});
  m.set("height", Val{static_cast<double>(s.height)});
}

}  // namespace vorl::meta
