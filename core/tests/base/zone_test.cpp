// Local times from the zone's own table against the C library's, in every zone the system has:
// the same fields at every instant, at and around transitions too.
#include "base/zone.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/time.h"
#include "testing.h"

namespace vorl {
namespace {

namespace fs = std::filesystem;

// Instants from 1850 to 2045 on a stride that falls on every time of day, each with the hour
// and half hour it falls in and the second before them: transitions lie on those.
std::vector<int64_t> probes() {
  std::vector<int64_t> out;
  for (int64_t t = -3'786'825'600; t < 2'366'841'600; t += 1'296'001 * 7 + 613)
    for (int64_t at : {t, t - t % 3600, t - t % 3600 - 1, t - t % 1800, t - t % 1800 - 1}) out.push_back(at);
  return out;
}

::testing::AssertionResult same_as_library(int64_t secs) {
  const time_t t = static_cast<time_t>(secs);
  tm b{};
  auto mine = to_local({secs, 0});
  if (!localtime_r(&t, &b)) return mine ? ::testing::AssertionFailure() << "a time where the library has none"
                                        : ::testing::AssertionSuccess();
  if (!mine) return ::testing::AssertionFailure() << "no time";
  const LocalTime& l = *mine;
  if (l.year == b.tm_year + 1900 && l.month == b.tm_mon + 1 && l.day == b.tm_mday && l.hour == b.tm_hour &&
      l.minute == b.tm_min && l.second == b.tm_sec && l.weekday == b.tm_wday && l.yearday == b.tm_yday &&
      l.offset == b.tm_gmtoff)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << l.year << "-" << l.month << "-" << l.day << " " << l.hour << ":" << l.minute
                                       << ":" << l.second << " " << l.offset << " against the library's "
                                       << b.tm_year + 1900 << "-" << b.tm_mon + 1 << "-" << b.tm_mday << " " << b.tm_hour
                                       << ":" << b.tm_min << ":" << b.tm_sec << " " << b.tm_gmtoff;
}

bool is_tzif(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  char magic[4] = {};
  return f.read(magic, 4) && std::string_view(magic, 4) == "TZif";
}

TEST(Zone, EveryZoneAsTheLibraryHasIt) {
  const fs::path root = "/usr/share/zoneinfo";
  if (!fs::exists(root)) GTEST_SKIP() << "no zone data";
  const auto at = probes();
  size_t zones = 0, answered = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); ++it) {
    if (!it->is_regular_file() || !is_tzif(it->path())) continue;
    const std::string name = it->path().lexically_relative(root).string();
    testing::ScopedTz zone(name.c_str());
    ++zones;
    if (zone_offset(0)) ++answered;
    for (int64_t secs : at) ASSERT_TRUE(same_as_library(secs)) << name << " at " << secs;
    // Back from the clock's reading: the earliest instant at which the library shows it (not in
    // zones that count leap seconds, whose clock the search by offsets does not find).
    if (name.starts_with("right/")) continue;
    for (size_t i = 0; i < at.size(); i += 3) {
      const time_t t = static_cast<time_t>(at[i]);
      tm b{};
      if (!localtime_r(&t, &b)) continue;
      auto back = from_local(b.tm_year + 1900, b.tm_mon + 1, b.tm_mday, b.tm_hour, b.tm_min, b.tm_sec);
      ASSERT_TRUE(back && back->secs <= at[i]) << name << " at " << at[i];
      const time_t r = static_cast<time_t>(back->secs);
      tm c{};
      ASSERT_TRUE(localtime_r(&r, &c) && c.tm_hour == b.tm_hour && c.tm_min == b.tm_min && c.tm_sec == b.tm_sec &&
                  c.tm_mday == b.tm_mday)
          << name << " at " << at[i] << ": " << back->secs;
      for (int64_t sooner : {900, 1800, 3600, 7200}) {  // what a repeated hour or half hour would show
        const time_t e = static_cast<time_t>(back->secs - sooner);
        tm d{};
        ASSERT_FALSE(localtime_r(&e, &d) && d.tm_hour == b.tm_hour && d.tm_min == b.tm_min && d.tm_sec == b.tm_sec &&
                     d.tm_mday == b.tm_mday)
            << name << " at " << at[i] << ": " << back->secs << " is not the earliest";
      }
      if (back->secs < at[i]) {
        ASSERT_LE(at[i] - back->secs, 86400) << name << " at " << at[i];
      }
    }
  }
  EXPECT_GT(zones, 300u);
  EXPECT_GT(answered, zones / 2);  // "right/" zones (leap seconds) go to the library
}

// Settings that name no file the C library reads as a table, or none at all: what the library
// makes of them, whether or not the table answers.
TEST(Zone, SettingsWithoutATable) {
  for (const char* tz : {"", ":", "UTC", ":Europe/Paris", "CET-1CEST,M3.5.0,M10.5.0/3", "<+0330>-3:30", "Nowhere/Else",
                         "/usr/share/zoneinfo/America/New_York"}) {
    testing::ScopedTz zone(tz);
    for (int64_t secs : {int64_t{0}, int64_t{1'700'000'000}, int64_t{1'711'846'800}, int64_t{2'500'000'000},
                         int64_t{-2'500'000'000}})
      EXPECT_TRUE(same_as_library(secs)) << "TZ=" << tz << " at " << secs;
  }
  testing::ScopedTz zone("CET-1CEST,M3.5.0,M10.5.0/3");
  EXPECT_FALSE(zone_offset(0));
}

// The table answers for the dates photos carry: daylight saving zones up to the end of their
// table, zones of one offset (by their rule string) and UTC at any date.
TEST(Zone, AnswersForTheUsualZones) {
  struct Case {
    const char* tz;
    int64_t secs;
    long offset;
  } cases[] = {
      {"Europe/Berlin", 1'720'000'000, 7200},  {"Europe/Berlin", 1'700'000'000, 3600},
      {"America/New_York", 1'720'000'000, -14400}, {"Asia/Kolkata", 1'720'000'000, 19800},
      {"Asia/Kolkata", 4'000'000'000, 19800},  {"UTC", -5'000'000'000, 0},
      {"", 1'720'000'000, 0},
  };
  for (const Case& c : cases) {
    testing::ScopedTz zone(c.tz);
    EXPECT_EQ(zone_offset(c.secs), c.offset) << c.tz << " at " << c.secs;
  }
  testing::ScopedTz leaps("right/Europe/Berlin");
  EXPECT_FALSE(zone_offset(1'720'000'000));
}

// The setting is followed as it is set where it was missing, replaced and taken away.
TEST(Zone, FollowsTheSetting) {
  testing::ScopedTz keep("UTC");  // puts back what was there
  const int64_t summer = 1'720'000'000;
  unsetenv("TZ");
  tzset();
  EXPECT_TRUE(same_as_library(summer)) << "/etc/localtime";
  setenv("TZ", "Asia/Kolkata", 1);
  tzset();
  EXPECT_EQ(zone_offset(summer), 19800);
  setenv("TZ", "America/New_York", 1);
  tzset();
  EXPECT_EQ(zone_offset(summer), -14400);
  EXPECT_TRUE(same_as_library(summer));
  unsetenv("TZ");
  tzset();
  EXPECT_TRUE(same_as_library(summer)) << "/etc/localtime";
}

}  // namespace
}  // namespace vorl
