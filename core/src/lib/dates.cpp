#include "lib/dates.h"

#include <cstring>

#include "platform/fs.h"

namespace vorl {

namespace {

bool has_nul(const std::filesystem::path& p) { return p.native().find('\0') != std::string::npos; }

uint64_t little_endian64(const char* b) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[i]);
  return v;
}

// The date-last-opened attribute: 64-bit seconds, then 64-bit nanoseconds, both little-endian.
std::optional<Instant> last_used_attribute(const std::filesystem::path& p) {
  // Asking for more than 16 bytes lets a longer value show itself and be refused.
  auto v = platform::get_xattr(p, "user.com.apple.lastuseddate#PS", 64);
  if (!v || v->size() != 16) return std::nullopt;
  const auto secs = static_cast<int64_t>(little_endian64(v->data()));
  const uint64_t nanos = little_endian64(v->data() + 8);
  if (secs < 0 || nanos > UINT32_MAX) return std::nullopt;
  Instant t{};
  if (__builtin_add_overflow(secs, static_cast<int64_t>(nanos / 1'000'000'000), &t.secs)) return std::nullopt;
  t.nanos = static_cast<uint32_t>(nanos % 1'000'000'000);
  return t;
}

}  // namespace

std::optional<Instant> date_added(const std::filesystem::path&) { return std::nullopt; }

std::optional<Instant> last_opened(const std::filesystem::path& p) {
  if (has_nul(p)) return std::nullopt;
  if (auto t = last_used_attribute(p)) return t;
  auto st = platform::status(p);
  if (!st) return std::nullopt;
  return st->accessed;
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
