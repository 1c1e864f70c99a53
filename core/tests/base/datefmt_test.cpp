#include "base/datefmt.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <random>
#include <string>

#include "testing.h"

namespace vorl {
namespace {

// 2026-09-27 14:03:11.048213 in Berlin (CEST, +02:00), a Sunday.
constexpr Instant kSample{1790510591, 48213000};

std::string fmt(Instant t, const char* pattern) { return format_time(t, pattern).value_or("<none>"); }

TEST(FormatTime, EverySpecification) {
  testing::ScopedTz zone("Europe/Berlin");
  struct Case {
    const char* pattern;
    const char* want;
  } cases[] = {
      {"%Y|%C|%y|%q", "2026|20|26|3"},
      {"%m|%b|%h|%B", "09|Sep|Sep|September"},
      {"%d|%e|%a|%A|%w|%u", "27|27|Sun|Sunday|0|7"},
      {"%U|%W|%G|%g|%V|%j", "39|38|2026|26|39|270"},
      {"%D|%x|%F|%v", "09/27/26|09/27/26|2026-09-27|27-Sep-2026"},
      {"%H|%k|%I|%l|%P|%p|%M|%S", "14|14|02| 2|pm|PM|03|11"},
      {"%f|%.f|%.3f|%.6f|%.9f", "048213000|.048213|.048|.048213|.048213000"},
      {"%3f|%6f|%9f", "048|048213|048213000"},
      {"%R|%T|%X|%r", "14:03|14:03:11|14:03:11|02:03:11 PM"},
      {"%c", "Sun Sep 27 14:03:11 2026"},
      {"%+", "2026-09-27T14:03:11.048213+02:00"},
      {"%s", "1790510591"},
      {"%z|%:z|%::z|%:::z|%Z", "+0200|+02:00|+02:00:00|+02|+02:00"},
      {"a%tb%nc%%d", "a\tb\nc%d"},
      {"%-m/%-d %_H %0e %-j %_f", "9/27 14 27 270  48213000"},
      {"", ""},
      {"no specs: here", "no specs: here"},
  };
  for (const auto& c : cases) EXPECT_EQ(fmt(kSample, c.pattern), c.want) << c.pattern;
}

TEST(FormatTime, FractionDigitsFollowTheValue) {
  testing::ScopedTz zone("UTC");
  EXPECT_EQ(fmt({0, 0}, "%S%.f|%+"), "00|1970-01-01T00:00:00+00:00");
  EXPECT_EQ(fmt({0, 120'000'000}, "%.f"), ".120");
  EXPECT_EQ(fmt({0, 120'500'000}, "%.f"), ".120500");
  EXPECT_EQ(fmt({0, 1}, "%.f|%.3f"), ".000000001|.000");
  // The journal name pattern.
  EXPECT_EQ(fmt({1790510591, 48213000}, "%Y%m%d-%H%M%S%.6f"), "20260927-120311.048213");
}

TEST(FormatTime, RejectsUnknownSpecifications) {
  testing::ScopedTz zone("UTC");
  for (const char* p : {"%Q", "%", "abc%", "%-", "%E", "%.2f", "%.", "%4f", "%3", "%:", "%::", ":::%:::",
                        "%-b", "%_D", "%0+", "%-%", "%#z", "%Y%"})
    EXPECT_FALSE(format_time({0, 0}, p)) << p;
}

TEST(FormatTime, YearsOutsideFourDigitsCarryASign) {
  testing::ScopedTz zone("UTC");
  const int64_t year_10000 = 253402300800;  // 10000-01-01T00:00:00Z
  EXPECT_EQ(fmt({year_10000, 0}, "%Y|%-Y|%C|%y|%G"), "+10000|+10000|100|00|9999");
  EXPECT_EQ(fmt({year_10000, 0}, "%+"), "+10000-01-01T00:00:00+00:00");
  const int64_t year_minus_1 = -62198755200;  // -0001-01-01T00:00:00Z
  EXPECT_EQ(fmt({year_minus_1, 0}, "%Y|%C|%y|%F"), "-0001|-1|99|-0001-01-01");
  EXPECT_EQ(fmt({-1, 999'000'000}, "%Y %s%.f"), "1969 -1.999");
}

// Years the C library cannot hold (beyond about 2^31) have no calendar date: no value in any
// pattern, rather than the "Wed Jan  0" of half-filled fields. Year 10^8 still has one.
TEST(FormatTime, InstantsBeyondTheCalendarHaveNoValue) {
  testing::ScopedTz zone("Europe/Berlin");
  const int64_t year_1e8 = 3'155'633'032'780'800;  // 100000000-01-01T00:00:00Z
  EXPECT_EQ(fmt({year_1e8, 0}, "%Y-%m-%d"), "+100000000-01-01");
  for (int64_t secs : {int64_t{1} << 60, INT64_MAX, INT64_MIN, -(int64_t{1} << 60)}) {
    EXPECT_FALSE(to_local({secs, 0})) << secs;
    for (const char* p : {"%c", "%Y", "no specification"}) EXPECT_FALSE(format_time({secs, 0}, p)) << secs << p;
  }
  EXPECT_FALSE(from_local(int64_t{1} << 40, 1, 1, 0, 0, 0));
}

// A wall-clock time becomes the instant it names in the zone: none in the hour skipped in spring,
// the earlier of two in the hour repeated in autumn, and the like where a zone moves by half an
// hour.
TEST(FromLocal, TimesAroundTransitions) {
  struct Case {
    const char* zone;
    int y, mo, d, h, mi;
    std::optional<int64_t> want;  // seconds since the epoch
  } cases[] = {
      {"Europe/Berlin", 2026, 7, 1, 12, 0, 1782900000},     // summer: +2
      {"Europe/Berlin", 2026, 1, 15, 8, 30, 1768462200},    // winter: +1
      {"Europe/Berlin", 2026, 3, 29, 2, 30, std::nullopt},  // skipped
      {"Europe/Berlin", 2026, 10, 25, 2, 30, 1792888200},   // repeated: the first, at +2
      {"Europe/Berlin", 2026, 10, 25, 3, 0, 1792893600},    // just after: +1
      {"Australia/Lord_Howe", 2026, 10, 4, 2, 15, std::nullopt},  // skipped half hour
      {"Australia/Lord_Howe", 2026, 4, 5, 1, 45, 1775313900},    // repeated half hour: the first, at +11
      {"UTC", 2026, 3, 29, 2, 30, 1774751400},
  };
  for (const Case& c : cases) {
    testing::ScopedTz zone(c.zone);
    auto got = from_local(c.y, c.mo, c.d, c.h, c.mi, 0);
    EXPECT_EQ(got ? std::optional<int64_t>(got->secs) : std::nullopt, c.want) << c.zone << " " << c.mo << "-" << c.d << " " << c.h;
  }
}

TEST(FormatTime, IsoWeeksAtYearEdges) {
  testing::ScopedTz zone("UTC");
  struct Case {
    int64_t secs;
    const char* want;
  } cases[] = {
      {1104537600, "2004-W53-6 2005 00 00"},  // Sat 2005-01-01 is in the last week of 2004
      {1230681600, "2009-W01-3 2008 52 52"},  // Wed 2008-12-31 is in the first week of 2009
      {1262217600, "2009-W53-4 2009 52 52"},  // Thu 2009-12-31: 2009 has 53 weeks
      {1293840000, "2010-W52-6 2011 00 00"},  // Sat 2011-01-01
      {1325376000, "2011-W52-7 2012 01 00"},  // Sun 2012-01-01
  };
  for (const auto& c : cases) EXPECT_EQ(fmt({c.secs, 0}, "%G-W%V-%u %Y %U %W"), c.want) << c.secs;
}

TEST(FormatTime, LocalZoneAndDaylightSavingChange) {
  {
    testing::ScopedTz zone("Europe/Berlin");
    // 2025-03-30 01:59:59 CET, one second later 03:00:00 CEST.
    EXPECT_EQ(fmt({1743296399, 0}, "%F %T %z %Z"), "2025-03-30 01:59:59 +0100 +01:00");
    EXPECT_EQ(fmt({1743296400, 0}, "%F %T %z %Z"), "2025-03-30 03:00:00 +0200 +02:00");
    // Before standard time zones: Berlin's local mean time was +00:53:28.
    EXPECT_EQ(fmt({-2524521600, 0}, "%z %:z %::z %:::z %Z"), "+0053 +00:53 +00:53:28 +00 +00:53:28");
  }
  {
    testing::ScopedTz zone("America/St_Johns");  // -03:30 in winter
    EXPECT_EQ(fmt({1736000000, 0}, "%F %R %z %:::z"), "2025-01-04 10:43 -0330 -03");
  }
  {
    testing::ScopedTz zone("Asia/Kathmandu");  // +05:45
    EXPECT_EQ(fmt({0, 0}, "%F %R %:z"), "1970-01-01 05:30 +05:30");
    EXPECT_EQ(fmt({1736000000, 0}, "%R %z"), "19:58 +0545");
  }
}

// For the conversions that glibc shares in the C locale, both must agree on random instants.
TEST(FormatTime, AgreesWithStrftime) {
  const char* pattern =
      "%Y %C %y %m %b %h %B %d %e %a %A %w %u %U %W %G %g %V %j %D %x %F %H %k %I %l %P %p %M %S "
      "%R %T %X %r %c %s %z %-d %_m %0e %-H %_j %t%n%%";
  std::mt19937_64 rng(42);
  for (const char* tz : {"Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "UTC"}) {
    testing::ScopedTz zone(tz);
    std::uniform_int_distribution<int64_t> secs(-2'000'000'000, 4'000'000'000);
    for (int i = 0; i < 2000; ++i) {
      const time_t t = secs(rng);
      tm b{};
      localtime_r(&t, &b);
      char buf[512];
      strftime(buf, sizeof buf, pattern, &b);
      ASSERT_EQ(fmt({t, 0}, pattern), buf) << tz << " " << t;
    }
  }
}

TEST(FormatTimeOfDay, TimeSpecificationsOnly) {
  EXPECT_EQ(format_time_of_day(185, "%M.%S"), "03.05");
  EXPECT_EQ(format_time_of_day(3723, "%H:%M:%S"), "01:02:03");
  EXPECT_EQ(format_time_of_day(46800, "%-I%P %r %k %f%.f|%3f"), "1pm 01:00:00 PM 13 000000000|000");
  EXPECT_EQ(format_time_of_day(0, "plain %%"), "plain %");
  // Any count of seconds wraps into the day, the extremes included (INT64_MIN once overflowed).
  EXPECT_EQ(format_time_of_day(-1, "%H:%M:%S"), "23:59:59");
  EXPECT_EQ(format_time_of_day(INT64_MIN, "%H:%M:%S"), "08:29:52");
  EXPECT_EQ(format_time_of_day(INT64_MAX, "%H:%M:%S"), "15:30:07");
  for (const char* p : {"%Y", "%d", "%F", "%c", "%s", "%z", "%:z", "%Z", "%+", "%a", "%b", "%Q", "%"})
    EXPECT_FALSE(format_time_of_day(100, p)) << p;
}

TEST(ReplaceColons, EveryColonBecomesModifierLetterColon) {
  EXPECT_EQ(replace_colons("14:03:11"), "14\uA78903\uA78911");
  EXPECT_EQ(replace_colons("no colon"), "no colon");
  EXPECT_EQ(replace_colons(""), "");
}

TEST(ParseDate, NumericRealCalendarDates) {
  EXPECT_EQ(parse_date("2025-01-31"), (CalendarDate{2025, 1, 31}));
  EXPECT_EQ(parse_date("2024-2-29"), (CalendarDate{2024, 2, 29}));
  EXPECT_EQ(parse_date("-0044-03-15"), (CalendarDate{-44, 3, 15}));
  for (const char* s : {"", "2025", "2025-01", "2025-13-01", "2025-02-29", "2025-00-10", "2025-01-00",
                        "2025-01-32", "2025/01/31", "2025-01-31T00", " 2025-01-31", "2025-01-31 ",
                        "2025-001-01", "x-01-01", "2025--01-01", "9999999999-01-01"})
    EXPECT_FALSE(parse_date(s)) << s;
}

}  // namespace
}  // namespace vorl
