// EXIF of a plain JPEG read in place, without loading Exiv2: the segments up to the start of scan,
// then IFD0, the Exif, GPS and interoperability IFDs and the thumbnail IFD of the Exif segment.
// The fields mean what they mean to Exiv2 (meta/exif_fields.h); what makes Exiv2 do more than read
// plain fields (maker notes, XMP, IPTC, ICC profiles, image data pointers, IFD chains) or what it
// reads in a way of its own (damaged structure, data out of bounds, odd types, repeated fields)
// makes this reader decline, and the file goes to Exiv2.
#include <array>
#include <cstdint>
#include <string_view>

#include "meta/exif_fields.h"
#include "meta/readers.h"
#include "meta/sniff.h"

namespace vorl::meta {

namespace {

using namespace exif_fields;
using namespace std::string_view_literals;

struct Tiff {
  std::string_view b;
  bool little;
  uint32_t byte(size_t at) const { return static_cast<unsigned char>(b[at]); }
  uint32_t u16(size_t at) const {
    return little ? byte(at) | byte(at + 1) << 8 : byte(at) << 8 | byte(at + 1);
  }
  uint32_t u32(size_t at) const {
    return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
  }
};

// One IFD entry through the accessor that exif_fields expects; its data lies in the segment.
struct Entry {
  const Tiff* t = nullptr;
  int kind = 0;
  uint32_t n = 0;
  size_t at = 0;  // where the value starts in the TIFF data

  int type() const { return kind; }
  long count() const { return n; }
  long integer(long i) const {
    size_t k = static_cast<size_t>(i);
    if (kind == Byte) return t->byte(at + k);
    if (kind == Short) return t->u16(at + 2 * k);
    return t->u32(at + 4 * k);
  }
  std::pair<double, double> rational(long i) const {
    uint32_t num = t->u32(at + 8 * static_cast<size_t>(i)), den = t->u32(at + 8 * static_cast<size_t>(i) + 4);
    if (kind == SRational) return {static_cast<int32_t>(num), static_cast<int32_t>(den)};
    return {num, den};
  }
  std::string ascii() const { return std::string(t->b.substr(at, n)); }
  std::string shown() const { return {}; }  // never asked: fields that would need it are declined
};

constexpr size_t kTypeSize[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};

// Tags that Exiv2 reads as more than a plain field: pointers to other IFDs or to image data, maker
// notes, embedded XMP, IPTC and Photoshop resources.
bool is_structural(uint16_t tag) {
  switch (tag) {
    case 0x0111: case 0x0117: case 0x0144: case 0x0145: case 0x0201: case 0x0202: case 0x014A:
    case 0x02BC: case 0x83BB: case 0x8649: case 0x8769: case 0x8825: case 0x927C: case 0xA005:
    case 0xC634:
      return true;
    default:
      return false;
  }
}

struct Reader {
  Tiff t;
  std::array<Entry, FieldCount> entries{};
  Fields<Entry> fields{};
  std::array<uint32_t, 5> seen{};  // starts of the IFDs read, so that none is read twice
  size_t dirs = 0;

  // Reads the IFD at `start`: its wanted fields, and the values of the pointers it may hold (the
  // tags in `pointers`, each a single LONG, into `found`). False when Exiv2 could read it otherwise.
  bool ifd(uint32_t start, std::optional<Ifd> ifd, std::initializer_list<uint16_t> pointers,
           std::array<uint32_t, 2>* found, uint32_t* next) {
    if (start < 8 || start >= t.b.size()) return false;
    for (size_t i = 0; i < dirs; ++i)
      if (seen[i] == start) return false;
    seen[dirs++] = start;
    if (t.b.size() - start < 2) return false;
    const uint32_t count = t.u16(start);
    if (count > 256 || t.b.size() - start - 2 < 12 * static_cast<size_t>(count) + 4) return false;
    uint32_t previous_tag = 0;
    for (uint32_t i = 0; i < count; ++i) {
      const size_t e = start + 2 + 12 * static_cast<size_t>(i);
      const uint16_t tag = static_cast<uint16_t>(t.u16(e));
      const uint32_t type = t.u16(e + 2), n = t.u32(e + 4);
      // Ascending tags, as EXIF requires, so no field is met twice.
      if (i > 0 && tag <= previous_tag) return false;
      previous_tag = tag;
      if (type == 0 || type >= std::size(kTypeSize) || n >= 0x10000000) return false;
      const uint64_t size = kTypeSize[type] * uint64_t{n};
      size_t at = e + 8;
      if (size > 4) {
        const uint32_t offset = t.u32(e + 8);
        if (offset == 0 || offset >= t.b.size() || size > t.b.size() - offset) return false;
        at = offset;
      }
      size_t pointer = 0;
      for (uint16_t p : pointers) {
        if (p == tag) break;
        ++pointer;
      }
      if (pointer < pointers.size()) {
        if (type != Long || n != 1 || t.u32(at) == 0) return false;
        (*found)[pointer] = t.u32(at);
        continue;
      }
      if (is_structural(tag)) return false;
      if (!ifd) continue;
      const Field f = field_of(*ifd, tag);
      if (f == FieldCount) continue;
      entries[f] = Entry{&t, static_cast<int>(type), n, at};
      fields[f] = &entries[f];
    }
    const uint32_t following = t.u32(start + 2 + 12 * static_cast<size_t>(count));
    if (next) *next = following;
    else if (following != 0) return false;
    return true;
  }

  bool read() {
    std::array<uint32_t, 2> ifd0_pointers{}, exif_pointers{};
    uint32_t ifd1 = 0, ifd2 = 0;
    if (!ifd(t.u32(4), Ifd::Image, {0x8769, 0x8825}, &ifd0_pointers, &ifd1)) return false;
    if (ifd1 != 0) {
      // The thumbnail's IFD, with its image where it says.
      std::array<uint32_t, 2> thumb{};
      if (!ifd(ifd1, std::nullopt, {0x0201, 0x0202}, &thumb, &ifd2) || ifd2 != 0) return false;
      if ((thumb[0] == 0) != (thumb[1] == 0) || thumb[0] > t.b.size() || thumb[1] > t.b.size() - thumb[0])
        return false;
    }
    if (ifd0_pointers[0] != 0 && !ifd(ifd0_pointers[0], Ifd::Photo, {0xA005}, &exif_pointers, nullptr))
      return false;
    if (ifd0_pointers[1] != 0 && !ifd(ifd0_pointers[1], Ifd::Gps, {}, nullptr, nullptr)) return false;
    if (exif_pointers[0] != 0 && !ifd(exif_pointers[0], std::nullopt, {}, nullptr, nullptr)) return false;
    // A field of another type would be described as Exiv2 prints it.
    for (Field f : {Orientation, ColorSpace})
      if (fields[f] && fields[f]->count() > 0 && !is_integer_type(fields[f])) return false;
    return true;
  }
};

// The Exif segment's TIFF data (empty when the JPEG has none); nothing when the segments up to the
// start of scan (or the end of the image) are not all plain, complete and within the bytes read.
std::optional<std::string_view> exif_segment(std::string_view h) {
  std::optional<std::string_view> exif;
  bool frame_or_comment = false;
  for (size_t p = 2;;) {
    if (h.size() - p < 2 || static_cast<unsigned char>(h[p]) != 0xFF) return std::nullopt;
    const unsigned marker = static_cast<unsigned char>(h[p + 1]);
    // Exiv2 stops at the start of scan or the end of the image.
    if (marker == 0xDA || marker == 0xD9) return exif ? exif : std::string_view();
    // Exiv2 takes a length only after these markers: after any other it looks for the next 0xFF,
    // and a reader that took two bytes there as a length could skip a segment that Exiv2 reads.
    const bool has_length = (marker >= 0xC0 && marker <= 0xCF) || (marker >= 0xE0 && marker <= 0xEF) ||
                            marker == 0xDB || marker == 0xDD || marker == 0xFE;
    if (!has_length) return std::nullopt;
    if (h.size() - p < 4) return std::nullopt;
    const size_t size = static_cast<unsigned char>(h[p + 2]) << 8 | static_cast<unsigned char>(h[p + 3]);
    if (size < 2 || h.size() - p - 2 < size) return std::nullopt;
    std::string_view body = h.substr(p + 4, size - 2);
    const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4;
    if (marker == 0xE1 && body.starts_with(std::string_view("Exif\0\0", 6))) {
      // Exiv2 reads the first Exif segment only if no frame or comment came before it.
      if (!exif) {
        if (frame_or_comment || size < 8) return std::nullopt;
        exif = body.substr(6);
      }
    } else if (marker == 0xE1 || marker == 0xE2 || marker == 0xED) {
      return std::nullopt;  // XMP, ICC profiles, Photoshop resources: Exiv2 reads them
    } else if (sof || marker == 0xFE) {
      if (sof && size < 8) return std::nullopt;
      frame_or_comment = true;
    }
    p += 2 + size;
  }
}

}  // namespace

bool jpeg_exif(const Source& s, Map& m, Tokens tokens) {
  if (!is_jpeg(s.head)) return false;
  auto tiff = exif_segment(s.head);
  if (!tiff) return false;
  if (tiff->empty()) return true;
  if (tiff->size() < 8) return false;
  const bool little = tiff->starts_with("II\x2A\x00"sv), big = tiff->starts_with("MM\x00\x2A"sv);
  if (!little && !big) return false;
  Reader r{Tiff{*tiff, little}};
  if (!r.read()) return false;
  fill(r.fields, m, tokens);
  return true;
}

}  // namespace vorl::meta
