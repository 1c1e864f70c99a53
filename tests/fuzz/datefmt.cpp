// The date pattern language: the first 8 bytes are an instant's seconds (any, including those
// beyond the calendar), the rest a pattern. No crash; a pattern without "%" comes back as it is
// for any instant the calendar holds; a date that parses is a real date.
#include <cstring>

#include "base/datefmt.h"
#include "base/time.h"
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  int64_t secs;
  std::memcpy(&secs, data, 8);
  std::string pattern(reinterpret_cast<const char*>(data) + 8, size - 8);
  const vorl::Instant t{secs, static_cast<uint32_t>(static_cast<uint64_t>(secs) % 1'000'000'000)};
  auto out = vorl::format_time(t, pattern);
  if (out && pattern.find('%') == std::string::npos && *out != pattern) fuzz::fail("a plain pattern changed");
  if (!vorl::to_local(t) && out) fuzz::fail("a value for a time beyond the calendar");
  (void)vorl::format_time_of_day(secs, pattern);
  (void)vorl::replace_colons(pattern);
  if (auto d = vorl::parse_date(pattern); d && !vorl::valid_date(d->year, d->month, d->day))
    fuzz::fail("a parsed date that does not exist");
  return 0;
}
