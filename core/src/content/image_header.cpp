/*
 * Finds the pixel size of a JPEG, PNG, WebP, BMP or TIFF from its headers without decoding
 * anything, so decode in image.cpp can refuse a picture or pick a JPEG reduction before OpenCV
 * sees it. image_header chooses the parser by signature and gives it a view of the file with the
 * byte order to read in. Some reads are dereferenced without a test because an earlier bounds
 * check covers them, so a check and the reads behind it must change together. A missing or zero
 * dimension ends as nothing.
 */
#include "content/image_header.h"

#include <cstdlib>

#include "base/bytes.h"
#include "meta/sniff.h"

namespace vorl::content {

namespace {

// Little- or big-endian unsigned numbers at an offset; nothing past the end.
struct Bytes {
  std::string_view b;
  bool little = false;

  // Subtracts instead of adding at + n, which could wrap around for a 64-bit offset taken from a
  // BigTIFF.
  bool has(uint64_t at, uint64_t n) const { return at <= b.size() && n <= b.size() - at; }
  std::optional<uint64_t> num(uint64_t at, int n) const {
    if (!has(at, n)) return std::nullopt;
    return little ? le(b, at, n) : be(b, at, n);
  }
};

std::optional<ImageHeader> sized(ImageFormat f, std::optional<uint64_t> w, std::optional<uint64_t> h) {
  if (!w || !h || *w == 0 || *h == 0) return std::nullopt;
  return ImageHeader{f, *w, *h};
}

std::optional<ImageHeader> jpeg(Bytes in) {
  uint64_t p = 2;
  while (in.has(p, 4)) {
    if (static_cast<unsigned char>(in.b[p]) != 0xFF) return std::nullopt;
    unsigned m = static_cast<unsigned char>(in.b[p + 1]);
    if (m == 0xFF) {  // fill byte
      ++p;
      continue;
    }
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {  // markers without a length
      p += 2;
      continue;
    }
    if (m == 0xD9 || m == 0xDA) return std::nullopt;  // image data before any frame header
    uint64_t len = *in.num(p + 2, 2);
    if (len < 2) return std::nullopt;
    // C4, C8 and CC lie in the frame header range but do not start a frame.
    if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
      // From the FF at p: marker 2 bytes, length 2, sample precision 1, then height at p + 5 and
      // width at p + 7.
      auto head = sized(ImageFormat::Jpeg, in.num(p + 7, 2), in.num(p + 5, 2));
      // Entropy-coded data never holds FF D9, so the marker after the frame header ends the
      // image; without one the decoder would fill the missing rows with grey.
      if (head) head->complete = in.b.find("\xFF\xD9", p) != std::string_view::npos;
      return head;
    }
    // The length counts its own two bytes but not the marker's.
    p += 2 + len;
  }
  return std::nullopt;
}

std::optional<ImageHeader> webp(Bytes in) {
  std::string_view chunk = in.b.substr(12, 4);
  if (chunk == "VP8 ") {
    if (!in.has(23, 7) || in.b.substr(23, 3) != "\x9d\x01\x2a") return std::nullopt;
    auto w = in.num(26, 2), h = in.num(28, 2);
    // The low 14 bits are the size; the top two are a scaling hint.
    return sized(ImageFormat::Webp, *w & 0x3FFF, *h & 0x3FFF);
  }
  if (chunk == "VP8L") {
    if (!in.has(20, 5) || static_cast<unsigned char>(in.b[20]) != 0x2F) return std::nullopt;
    uint64_t bits = *in.num(21, 4);
    // Both sizes are stored less one, in 14 bits each: 640 × 480 is 639 | 479 << 14.
    return sized(ImageFormat::Webp, (bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
  }
  if (chunk == "VP8X") {
    auto w = in.num(24, 3), h = in.num(27, 3);
    if (!w || !h) return std::nullopt;
    return sized(ImageFormat::Webp, *w + 1, *h + 1);
  }
  return std::nullopt;
}

std::optional<ImageHeader> bmp(Bytes in) {
  auto dib = in.num(14, 4);
  if (!dib) return std::nullopt;
  if (*dib == 12) return sized(ImageFormat::Bmp, in.num(18, 2), in.num(20, 2));
  auto w = in.num(18, 4), h = in.num(22, 4);
  if (!w || !h) return std::nullopt;
  // The height is negative for rows stored top-down.
  int64_t sw = static_cast<int32_t>(*w), sh = static_cast<int32_t>(*h);
  if (sw <= 0 || sh == 0) return std::nullopt;
  return sized(ImageFormat::Bmp, sw, static_cast<uint64_t>(std::llabs(sh)));
}

// ImageWidth (256) and ImageLength (257) of the first directory.
std::optional<ImageHeader> tiff(Bytes in) {
  bool big = *in.num(2, 2) == 43;
  int off = big ? 8 : 4;  // size of offsets and counts
  auto ifd = in.num(big ? 8 : 4, off);
  if (!ifd) return std::nullopt;
  auto count = in.num(*ifd, big ? 8 : 2);
  if (!count) return std::nullopt;
  uint64_t entry = big ? 20 : 12, first = *ifd + (big ? 8 : 2);
  // Dividing keeps a huge count from overflowing, and proves that every entry read below lies
  // inside the file.
  if (first > in.b.size() || *count > (in.b.size() - first) / entry) return std::nullopt;
  std::optional<uint64_t> w, h;
  for (uint64_t i = 0; i < *count; ++i) {
    uint64_t e = first + i * entry;
    uint64_t tag = *in.num(e, 2), type = *in.num(e + 2, 2);
    int size = type == 3 ? 2 : type == 4 ? 4 : type == 16 && big ? 8 : 0;  // SHORT, LONG, LONG8
    if ((tag != 256 && tag != 257) || size == 0) continue;
    // The value sits in the entry itself, after tag, type and count: at e + 8, or e + 12 in
    // BigTIFF. A repeated tag overwrites the earlier one.
    auto v = in.num(e + 4 + off, size);
    (tag == 256 ? w : h) = v;
  }
  return sized(ImageFormat::Tiff, w, h);
}

}  // namespace

std::optional<ImageHeader> image_header(std::string_view file) {
  Bytes in{file};
  if (meta::is_jpeg(file)) return jpeg(in);
  if (meta::is_png(file) && in.has(12, 4) && file.substr(12, 4) == "IHDR")
    return sized(ImageFormat::Png, in.num(16, 4), in.num(20, 4));
  // The 8 bytes checked here include the chunk name that webp takes at offset 12.
  if (file.starts_with("RIFF") && in.has(8, 8) && file.substr(8, 4) == "WEBP")
    return webp(Bytes{file, true});
  if (file.starts_with("BM")) return bmp(Bytes{file, true});
  if (file.starts_with("II") || file.starts_with("MM")) {
    Bytes t{file, file[0] == 'I'};
    auto magic = t.num(2, 2);
    if (magic == 42u || magic == 43u) return tiff(t);
  }
  return std::nullopt;
}

}  // namespace vorl::content
