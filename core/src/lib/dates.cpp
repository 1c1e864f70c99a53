/*
 * Answers date queries for a path; the last-opened reader gets the access time as its fallback, or
 * none when status fails.
 */
#include "lib/dates.h"

#include "meta/readers.h"
#include "platform/fs.h"

namespace vorl {

namespace {

bool has_nul(const std::filesystem::path& p) { return p.native().find('\0') != std::string::npos; }

}  // namespace

std::optional<Instant> date_added(const std::filesystem::path&) { return std::nullopt; }

std::optional<Instant> last_opened(const std::filesystem::path& p) {
  // C system calls would end the path at the NUL.
  if (has_nul(p)) return std::nullopt;
  auto st = platform::status(p);
  return meta::last_opened(p, st ? std::optional<Instant>(st->accessed) : std::nullopt);
}

}  // namespace vorl
