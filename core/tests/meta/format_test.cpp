/*
 * Pins down the text that format_value and shortest produce for numbers, durations, sizes,
 * coordinates, strings and times. The numeric cases are tables of Row that check walks, sending
 * each through num to format_value and comparing the text, or the absence of one. Strings and
 * times need other kinds of Val, so their test calls format_value directly. The token decides both
 * the default text and what a format means: 02 pads a track number but leaves a duration as 3m05s.
 */
#include "meta/format.h"

#include <gtest/gtest.h>

#include <cmath>

#include "testing.h"

namespace vorl::meta {
namespace {

std::optional<std::string> num(const char* token, const char* format, double v) {
  return format_value(token, format, Val{v});
}

struct Row {
  const char* token;
  const char* format;
  double value;
  const char* want;  // nullptr: no value
};

// Expectations do not stop at a failure, so one run reports every bad row, named by its token,
// format and value.
void check(std::initializer_list<Row> rows) {
  for (const Row& r : rows) {
    auto got = num(r.token, r.format, r.value);
    // The null test comes first because building a std::string from nullptr is undefined; a row
    // without text expects an empty optional instead.
    if (r.want) EXPECT_EQ(got, std::optional<std::string>(r.want)) << r.token << " " << r.format << " " << r.value;
    else EXPECT_EQ(got, std::nullopt) << r.token << " " << r.format << " " << r.value;
  }
}

TEST(Format, GenericNumbers) {
  // With no format, 1/3 stops at five decimals, and values past the int64 range clamp to its ends.
  // Under .2, 1.005 gives 1.00 because the nearest double lies just below 1.005.
  check({
      {"fnumber", "", 1.8, "1.8"},       {"fnumber", "", 1.0 / 3, "0.33333"}, {"focal", "", 2.000001, "2"},
      {"iso", "", 400, "400"},           {"alt", "", -0.5, "-0.5"},           {"iso", "", 1e20, "9223372036854775807"},
      {"iso", "", -1e20, "-9223372036854775808"},
      // Exactly N decimals, correctly rounded: ties to even on the exact binary value.
      {"fnumber", ".2", 1.8, "1.80"},    {"fnumber", ".+2", 1.8, "1.80"},     {"focal", ".0", 2.5, "2"},
      {"focal", ".0", 3.5, "4"},         {"focal", ".1", 0.25, "0.2"},        {"focal", ".2", 1.005, "1.00"},
      {"lat", ".3", -0.0004, "-0.000"},
      // Widths: rounded half away from zero, zero-padded, the sign counting toward the width.
      {"track", "02", 7, "07"},          {"track", "2", 3, "03"},             {"track", "3", 3, "003"},
      {"track", "0", 3, "3"},            {"track", "+3", 3, "003"},           {"track", "02", 123, "123"},
      {"track", "03", -5, "-05"},        {"track", "02", 2.5, "03"},          {"track", "2", -2.5, "-3"},
      // Anything else is as no format.
      {"fnumber", "abc", 1.8, "1.8"},    {"fnumber", "+", 1.8, "1.8"},        {"fnumber", "-3", 1.8, "1.8"},
      {"fnumber", ".", 1.8, "1.8"},      {"fnumber", ".x", 1.8, "1.8"},       {"fnumber", "2.5", 1.8, "1.8"},
      // Widths and decimals past 65535 are not formats.
      {"track", "65536", 3, "3"},        {"fnumber", ".70000", 1.8, "1.8"},   {"track", "99999999999999999999999", 3, "3"},
  });
  // Non-finite numbers (a zero denominator, a broken header) name nothing.
  for (double v : {NAN, INFINITY, -INFINITY})
    for (const char* f : {"", ".2", "02"}) EXPECT_FALSE(num("fnumber", f, v)) << v << " " << f;
  // 65535 is the largest width accepted, so the digit 3 comes out behind 65534 zeros.
  EXPECT_EQ(num("track", "65535", 3)->size(), 65535u);
  // One digit, the point and 65535 decimals make 65537 characters.
  EXPECT_EQ(num("fnumber", ".65535", 1.5)->size(), 65537u);
}

TEST(Format, Shortest) {
  EXPECT_EQ(shortest(0.1), "0.1");
  EXPECT_EQ(shortest(512), "512");
  // Large and tiny magnitudes are both written out in full, without an exponent.
  EXPECT_EQ(shortest(1e21), "1000000000000000000000");
  EXPECT_EQ(shortest(5e-7), "0.0000005");
  EXPECT_EQ(shortest(-0.0), "-0");
}

TEST(Format, DurationsSizesAndCoordinates) {
  // Durations round to whole seconds before they are split: 185.5 becomes 186, hence 3m06s. A size
  // picks its unit before rounding, so 999999 stays in KB as 1000.0.
  check({
      {"duration", "", 185.4, "3m05s"},     {"duration", "", 185.5, "3m06s"},  {"duration", "", 7, "0m07s"},
      {"duration", "", 3723, "1h02m03s"},   {"duration", "", 3599.4, "59m59s"}, {"duration", "", -3, "0m00s"},
      {"duration", "s", 185.4, "185"},      {"duration", "02", 185.4, "3m05s"},
      {"duration", "%M.%S", 185.4, "03.05"}, {"duration", "%H:%M", 3723, "01\uA78902"},
      {"duration", "%H", 90000, "01"},      {"duration", "%Y", 185, nullptr},  {"duration", "%Q", 185, nullptr},
      {"size", "", 512, "512 B"},           {"size", "", 0, "0 B"},            {"size", "", 1000, "1.0 KB"},
      {"size", "", 1234567, "1.2 MB"},      {"size", "", 1500000, "1.5 MB"},   {"size", "", 999999, "1000.0 KB"},
      {"size", "", 2e15, "2000.0 TB"},      {"size", "b", 1234567, "1234567"}, {"size", "x", 512, "512 B"},
      {"lat", "", 48.8566, "48.8566"},      {"lat", "dms", 48.856733, "48°51′24″N"},
      {"lon", "dms", -2.35, "2°21′00″W"},   {"lat", "dms", 10.99999, "10°59′60″N"},
      {"lat", "dms", -33.8688, "33°52′08″S"}, {"lon", "dms", 0, "0°00′00″E"},  {"alt", "dms", 5, "5"},
      {"lat", "DMS", 1.5, "1.5"},
  });
}

TEST(Format, TextsAndTimes) {
  // Calendar fields are taken in local time, so the expected texts below hold only while this zone
  // is set.
  testing::ScopedTz tz("Europe/Berlin");
  auto text = [](const char* format, std::string s) { return format_value("title", format, Val{std::move(s)}); };
  EXPECT_EQ(text("", "Live: Paris"), "Live: Paris");  // only formatted times lose their colons
  EXPECT_EQ(text("02", "Nova"), "Nova");
  EXPECT_EQ(text("", ""), std::nullopt);

  // 2026-09-27 14:03:11.12 in Berlin (summer time, UTC+2).
  Val t{Instant{1790510591, 120000000}};
  EXPECT_EQ(format_value("taken", "", t), "2026-09-27");
  EXPECT_EQ(format_value("taken", "%Y", t), "2026");
  // U+A789, a letter that looks like a colon, stands in for each colon of a formatted time.
  EXPECT_EQ(format_value("taken", "%H:%M:%S", t), "14\uA78903\uA78911");
  EXPECT_EQ(format_value("taken", "%Y-%m-%d %H.%M.%S%.3f", t), "2026-09-27 14.03.11.120");
  EXPECT_EQ(format_value("taken", "%Q", t), std::nullopt);
}

}  // namespace
}  // namespace vorl::meta
