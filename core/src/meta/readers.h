// The readers that meta::read combines into a map. Each adds the keys it can find and reports
// nothing: a file it cannot read, or does not understand, simply contributes no keys.
#pragma once
#include <array>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/time.h"
#include "meta/tokens.h"
#include "meta/value.h"
#include "platform/fs.h"

namespace vorl::meta {

namespace fs = std::filesystem;

// A regular file opened once for all readers, with its first bytes already read: small files are
// parsed from memory, and large ones are read only where their structure points.
struct Source {
  std::string path;  // as text: a copy of a path object would split it into parts again
  platform::InFile file;
  std::string head;  // the first kHead bytes, or the whole file
  static constexpr size_t kHead = 64 << 10;
  bool whole() const { return head.size() == file.size; }
  // Exactly n bytes at an offset, from the head where it holds them; nothing past the end.
  std::optional<std::string> bytes(uint64_t at, uint64_t n) const;

  Source(const std::string& p, platform::InFile f, std::string h) : path(p), file(std::move(f)), head(std::move(h)) {}
  Source(Source&&) = default;
  ~Source();  // leaves the head's room to the next file this thread opens
};
// Nothing for a file that cannot be opened or is not a regular file.
std::optional<Source> open_source(const fs::path& p);
// For a regular file of `size` bytes by the status just taken (platform::open_in).
std::optional<Source> open_source(const fs::path& p, uint64_t size);
// For a regular file already open, of the size its status gave, or of a size not yet known (which
// reading it then tells).
std::optional<Source> open_source(const std::string& p, platform::InFile file, uint64_t size);
std::optional<Source> open_source(const std::string& p, platform::InFile file);

// Sets a number that a header gives: where it is zero, negative or not finite, the header gives
// none, and the key is left as it was.
inline void put_number(Map& m, std::string_view key, double v) {
  if (v > 0 && std::isfinite(v)) m.set(key, Val{v});
}

// Where the stream starts after a leading ID3v2 tag (its header, frames and footer); 0 when the
// bytes start with none.
inline uint64_t after_id3v2(std::string_view h) {
  if (h.size() < 10 || !h.starts_with("ID3")) return 0;
  uint64_t frames = 0;  // a synchsafe size: 7 bits a byte
  for (size_t i = 6; i < 10; ++i) frames = frames << 7 | (static_cast<unsigned char>(h[i]) & 0x7F);
  return 10 + frames + ((h[5] & 0x10) ? 10 : 0);
}

// Camera tokens from EXIF (make, model, lens, ..., lat, lon, alt) and "taken": at least those of
// `tokens` (the readers below skip the work for the others where they can).
void exif(const Source& s, Map& m, Tokens tokens = kAllTokens);
// The same for a plain JPEG, without Exiv2; false, with `m` untouched, for a file whose metadata
// Exiv2 must read.
bool jpeg_exif(const Source& s, Map& m, Tokens tokens = kAllTokens);
// The EXIF capture time (DateTimeOriginal, else DateTimeDigitized) as local wall-clock time.
std::optional<Instant> date_taken(const fs::path& p);
// Width and height from a PNG, GIF or JPEG header.
void png_size(const Source& s, Map& m);
// Width and height of a HEIF or AVIF file's primary image as it is shown (its ispe property, cut
// by clap and turned by irot), replacing EXIF's: editors and converters leave those at the
// camera's size. False, with `m` untouched, for any other file.
bool heif_size(const Source& s, Map& m);

// Duration, creation time and picture size from the boxes of an MP4/QuickTime file.
void mp4(const Source& s, Map& m);
// The TIFF blocks of a Canon CR3 file's metadata box (CMT1 IFD0, CMT2 the Exif IFD, CMT3 the maker
// notes, CMT4 the GPS IFD), each empty where the file has none: for what Exiv2 cannot read of it.
std::array<std::string, 4> canon_raw_tiffs(const Source& s);
// The TIFF block of a HEIF file's Exif item, or nothing: for a file whose EXIF Exiv2 misses.
std::string heif_exif(const Source& s);
// Audio properties and tags (artist, album, track, ...); the properties may be left out where
// reading them costs more than the tags.
enum class AudioProperties { Read, Skip };
void audio(const Source& s, Map& m, AudioProperties properties = AudioProperties::Read, Tokens tokens = kAllTokens);
// The tags of a plain MP3's ID3v2 tag, without TagLib; false, with `m` untouched, for a
// file whose tags TagLib must read.
bool id3_tags(const Source& s, Map& m, Tokens tokens = kAllTokens);
// Properties of a raw AAC (ADTS) stream, which the tag reader does not measure; false when the
// file is no such stream.
bool adts(const Source& s, Map& m);

// Duration, picture size and audio properties from the headers of RIFF (WAV, RF64, AVI), AIFF,
// Matroska/WebM, Ogg, FLAC and ASF files, and the length and sound of MPEG transport streams: what the tag reader
// cannot read there, or only estimates where the header says exactly, so they replace what it
// found. Each is false for a file of another format.
bool riff(const Source& s, Map& m);
bool matroska(const Source& s, Map& m);
bool ogg(const Source& s, Map& m, AudioProperties properties);
bool mpeg_ts(const Source& s, Map& m);
bool flac_info(const Source& s, Map& m);
bool asf(const Source& s, Map& m);

// Title, author, subject, keywords, creation date and page count of a PDF.
void pdf_info(const Source& s, Map& m);

// Finder tags, in stored order; nothing when the file has none. Finder's own form needs libplist:
// without it only the freedesktop form is read.
std::optional<std::vector<std::string>> finder_tags(const fs::path& p);
// When the file was last opened: the date Finder keeps in an xattr, else `accessed` (the access
// time, when the caller has it).
std::optional<Instant> last_opened(const fs::path& p, std::optional<Instant> accessed);

}  // namespace vorl::meta
