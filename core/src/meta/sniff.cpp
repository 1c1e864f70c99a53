/*
 * Picks an extension from a file's leading bytes by testing signatures in turn; the first match
 * wins.
 */
#include "meta/sniff.h"

#include <cstring>

#include "platform/fs.h"

namespace vorl::meta {

const char* sniff_ext(const std::filesystem::path& p) {
  auto head = platform::read_prefix(p, 12);
  // Exactly 12 bytes are required, which keeps the four-byte tests at offset 8 in bounds; a
  // shorter file gets nullptr even if its signature fits.
  if (!head || head->size() != 12) return nullptr;
  const char* b = head->data();
  auto at = [&](size_t off, const char* sig, size_t n) { return std::memcmp(b + off, sig, n) == 0; };
  if (is_jpeg(*head)) return "jpg";
  if (at(0, "%PDF", 4)) return "pdf";
  if (at(0, "GIF8", 4)) return "gif";
  if (at(0, "II*\0", 4) || at(0, "MM\0*", 4)) return "tif";
  if (at(0, "OggS", 4)) return "ogg";
  if (at(0, "RIFF", 4)) {
    if (at(8, "AVI ", 4)) return "avi";
    if (at(8, "WAVE", 4)) return "wav";
    if (at(8, "WEBP", 4)) return "webp";
  }
  if (at(0, "fLaC", 4)) return "flac";
  if (is_png(*head)) return "png";
  if (at(4, "ftyp", 4)) {
    if (at(8, "M4A ", 4)) return "m4a";
    if (at(8, "heic", 4) || at(8, "heix", 4) || at(8, "mif1", 4)) return "heic";
    if (at(8, "qt  ", 4)) return "mov";
    // Any brand not listed above, such as "isom", counts as MP4.
    return "mp4";
  }
  if (at(0, "ID3", 3)) return "mp3";
  return nullptr;
}

}  // namespace vorl::meta
