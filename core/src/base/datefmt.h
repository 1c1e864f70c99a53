// The date pattern language: strftime-style specifications (%Y, %m, %d, %H, %.6f, %:z, ...) with the
// "-", "_" and "0" padding modifiers, in English, without locale. One formatter for the Date step,
// the templates and the journal names.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/time.h"

namespace vorl {

// The instant in the local time zone, written with the pattern; nothing when the pattern holds a
// specification the language does not know.
std::optional<std::string> format_time(Instant t, std::string_view pattern);

// A time of day (seconds after midnight, 0 to 86,399) written with the pattern; nothing when the
// pattern is not known or asks for a date, a zone or a timestamp.
std::optional<std::string> format_time_of_day(int64_t secs, std::string_view pattern);

// Colons cannot stand in file names: each becomes U+A789 MODIFIER LETTER COLON.
std::string replace_colons(std::string_view s);

// A calendar date written as year-month-day with numeric fields ("2025-01-31").
struct CalendarDate {
  int64_t year;
  int month, day;
  auto operator<=>(const CalendarDate&) const = default;
};
std::optional<CalendarDate> parse_date(std::string_view s);

}  // namespace vorl
