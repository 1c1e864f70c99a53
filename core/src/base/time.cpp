#include "base/time.h"

#include <algorithm>
#include <climits>
#include <ctime>

#include "base/zone.h"

namespace vorl {

Instant now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return {static_cast<int64_t>(ts.tv_sec), static_cast<uint32_t>(ts.tv_nsec)};
}

namespace {

// Years far beyond any zone table's are left to the C library, which refuses some.
constexpr int64_t kFar = int64_t{1} << 40;

// Days from 1970-01-01 to a proleptic Gregorian date (Howard Hinnant's algorithm).
int64_t days_from_civil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The calendar fields of an instant at a known offset, as the C library computes them.
LocalTime broken_down(Instant t, long offset) {
  const int64_t local = t.secs + offset;
  const int64_t days = (local >= 0 ? local : local - 86399) / 86400;
  const int64_t secs = local - days * 86400;
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int64_t year = yoe + era * 400 + (month <= 2);
  return LocalTime{year, month, day, static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60),
                   static_cast<int>(secs % 60), static_cast<int>(((days + 4) % 7 + 7) % 7),
                   static_cast<int>(days - days_from_civil(year, 1, 1)), offset, t.nanos, t.secs};
}

}  // namespace

std::optional<LocalTime> to_local(Instant t) {
  // The zone's own table where it answers: the C library's conversions take a lock that every
  // thread shares.
  if (t.secs > -kFar && t.secs < kFar)
    if (auto offset = zone_offset(t.secs)) return broken_down(t, *offset);
  time_t secs = static_cast<time_t>(t.secs);
  tm b{};
  // Beyond the zone data: UTC. Beyond the calendar (a year that does not fit the C library's):
  // no time at all, rather than the half-filled fields the call leaves behind.
  if (!localtime_r(&secs, &b) && !gmtime_r(&secs, &b)) return std::nullopt;
  return LocalTime{static_cast<int64_t>(b.tm_year) + 1900, b.tm_mon + 1, b.tm_mday, b.tm_hour,
                   b.tm_min, b.tm_sec, b.tm_wday, b.tm_yday, b.tm_gmtoff, t.nanos, t.secs};
}

bool valid_date(int64_t y, int m, int d) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1) return false;
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

std::optional<Instant> from_local(int64_t year, int month, int day, int hour, int minute, int second,
                                  uint32_t nanos) {
  // A year the calendar functions cannot hold has no instant (and would overflow the seconds).
  if (year < INT32_MIN || year > INT32_MAX) return std::nullopt;
  if (!valid_date(year, month, day) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 60)
    return std::nullopt;
  const int64_t wall = days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
  // With the zone's table the clock shows `wall` at wall - offset exactly when that offset is in
  // force then (a leap second, 60, is never shown); the search below is the same one through the
  // calendar fields.
  if (second < 60 && wall > -kFar + 2 * 86400 && wall < kFar - 2 * 86400) {
    const auto before = zone_offset(wall - 86400), after = zone_offset(wall + 86400);
    const auto at_before = before ? zone_offset(wall - *before) : std::nullopt;
    const auto at_after = after ? zone_offset(wall - *after) : std::nullopt;
    if (at_before && at_after) {
      std::optional<Instant> best;
      for (long offset : {*after, *before})  // the larger offset's is the earlier instant
        if (zone_offset(wall - offset) == offset && (!best || wall - offset < best->secs)) best = Instant{wall - offset, nanos};
      return best;  // none: a time skipped by a change of offset
    }
  }
  // The offsets in force a day either side cover every transition but pathological ones. Mostly
  // they are one offset, and its one candidate is checked once.
  std::optional<Instant> best;
  std::optional<long> tried;
  for (int64_t probe : {wall - 86400, wall + 86400}) {
    auto around = to_local({probe, 0});
    if (!around || around->offset == tried) continue;
    tried = around->offset;
    const int64_t candidate = wall - around->offset;
    auto local = to_local({candidate, 0});
    if (!local) continue;
    const LocalTime& l = *local;
    if (l.year == year && l.month == month && l.day == day && l.hour == hour && l.minute == minute &&
        l.second == second) {
      if (!best || candidate < best->secs) best = Instant{candidate, nanos};
    }
  }
  return best;
}

}  // namespace vorl
