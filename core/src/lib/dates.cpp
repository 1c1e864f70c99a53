#include "lib/dates.h"

#include <cstring>

#include "meta/readers.h"
#include "platform/fs.h"

namespace vorl {

namespace {

bool has_nul(const std::filesystem::path& p) { return p.native().find('\0') != std::string::npos; }

}  // namespace

std::optional<Instant> date_added(const std::filesystem::path&) { return std::nullopt; }

std::optional<Instant> last_opened(const std::filesystem::path& p) {
  if (has_nul(p)) return std::nullopt;
  auto st = platform::status(p);
  return meta::last_opened(p, st ? std::optional<Instant>(st->accessed) : std::nullopt);
}

const char* sniff_ext(const std::filesystem::path& p) {
  auto head = platform::read_prefix(p, 12);
  if (!head || head->size() != 12) return nullptr;
  const char* b = head->data();
  auto at = [&](size_t off, const char* sig, size_t n) { return std::memcmp(b + off, sig, n) == 0; };
  if (at(0, "\xFF\xD8\xFF", 3)) return "jpg";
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
  if (at(0, "\x89PNG", 4)) return "png";
  if (at(4, "ftyp", 4)) {
    if (at(8, "M4A ", 4)) return "m4a";
    if (at(8, "heic", 4) || at(8, "heix", 4) || at(8, "mif1", 4)) return "heic";
    if (at(8, "qt  ", 4)) return "mov";
    return "mp4";
  }
  if (at(0, "ID3", 3)) return "mp3";
  return nullptr;
}

}  // namespace vorl
