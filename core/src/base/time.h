// Points in time as the whole system keeps them: seconds and nanoseconds since the Unix epoch,
// and conversions between instants and local calendar time (through the system time zone data).
#pragma once
#include <compare>
#include <cstdint>
#include <optional>

namespace vorl {

struct Instant {
  int64_t secs = 0;
  uint32_t nanos = 0;  // 0 to 999,999,999
  auto operator<=>(const Instant&) const = default;
};

Instant now();

// Broken-down local time of an instant in the process's time zone (TZ).
struct LocalTime {
  int64_t year;
  int month;   // 1-12
  int day;     // 1-31
  int hour, minute, second;
  int weekday;   // 0 = Sunday
  int yearday;   // 0-365
  long offset;   // seconds east of UTC
  uint32_t nanos;
  int64_t epoch_secs;  // the instant again, for %s
};

// Nothing for an instant whose year the calendar functions cannot hold.
std::optional<LocalTime> to_local(Instant t);

// The instant at which the local clock shows this wall-clock time. A time skipped by a daylight
// saving change gives nothing; one that happens twice gives the earlier instant.
std::optional<Instant> from_local(int64_t year, int month, int day, int hour, int minute, int second,
                                  uint32_t nanos = 0);

bool valid_date(int64_t year, int month, int day);

}  // namespace vorl
