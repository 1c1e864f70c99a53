// Small media files built byte by byte, so that each test shows exactly the field it is about:
// TIFF/EXIF blocks in JPEG and PNG, GIF headers, MP4 boxes, ID3v2-tagged MP3, FLAC with Vorbis
// comments, and PDFs with an information dictionary.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vorl::testing::media {

// One EXIF field: tag, TIFF type and count, value bytes (little-endian).
struct Field {
  uint16_t tag, type;
  uint32_t count;
  std::string bytes;
};
enum Type : uint16_t { Byte = 1, Ascii = 2, Short = 3, Long = 4, Rational = 5, Undefined = 7, SShort = 8,
                       SRational = 10, Double = 12 };

Field ascii(uint16_t tag, const std::string& s);  // NUL added
Field ascii_raw(uint16_t tag, const std::string& bytes);  // stored as given
Field u8(uint16_t tag, uint8_t v);
Field u16(uint16_t tag, uint16_t v);
Field u32(uint16_t tag, uint32_t v);
Field s16(uint16_t tag, int16_t v);
Field rational(uint16_t tag, std::vector<std::pair<uint32_t, uint32_t>> v);
Field srational(uint16_t tag, int32_t num, int32_t den);

// A little-endian TIFF block: IFD0, the Exif IFD and the GPS IFD (each linked only when not empty).
std::string tiff(std::vector<Field> ifd0, std::vector<Field> exif = {}, std::vector<Field> gps = {});

// A baseline JPEG: SOI, an APP1 EXIF segment when exif is not empty, filler segments, a start of
// frame with the given marker and size, EOI.
std::string jpeg(const std::string& exif, uint16_t width = 8, uint16_t height = 6, uint8_t sof = 0xC0,
                 size_t filler = 0);
std::string png(uint32_t width, uint32_t height, const std::string& exif = {});
std::string gif(uint16_t width, uint16_t height);

std::string be32(uint32_t v);
std::string be64(uint64_t v);
std::string box(const std::string& type, const std::string& payload);
// Movie header and track header payloads.
std::string mvhd(int version, uint64_t created, uint32_t scale, uint64_t duration);
std::string tkhd(int version, uint32_t width, uint32_t height);

// An MP3: ID3v2.4 frames (id, UTF-8 text) ahead of a few silent MPEG frames.
std::string mp3(const std::vector<std::pair<std::string, std::string>>& frames, int audio_frames = 20);
// A FLAC stream header with Vorbis comments ("KEY=value").
std::string flac(const std::vector<std::string>& comments);

// A one-page PDF whose information dictionary holds the given raw entries (e.g. "/Title (x)").
std::string pdf(const std::string& info_entries);

}  // namespace vorl::testing::media
