/*
 * Turns instants and times of day into text by strftime-like patterns, and reads calendar dates
 * from text. Both formatting entry points fill a LocalTime and hand it to write, which walks the
 * pattern: numeric specifications are looked up first, then composites, which call write again
 * with a longer pattern, then names, zones and fractions. Any specification that is unknown, or
 * needs a date that is not there, makes write return false. The output may then be half written,
 * so the entry points build it in a local string and return nullopt instead.
 */
#include "base/datefmt.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vorl {

namespace {

enum class Pad : uint8_t { None, Zero, Space };

// Indexed by weekday, with Sunday as 0. Short names are the first three bytes of these, so no
// entry here or in kMonths may be shorter than three.
constexpr std::array<const char*, 7> kDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                              "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> kMonths = {"January", "February", "March",     "April",
                                                 "May",     "June",     "July",      "August",
                                                 "September", "October", "November", "December"};

// Rounds down where C++ division rounds toward zero: -1 / 100 is 0, but this gives -1. With
// floor_mod giving 99, year -1 splits into century -1 and year 99, and -1 * 100 + 99 is -1 again.
// The divisor must not be 0.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
// From the remainder, not from floor_div: floor_div(INT64_MIN, 86400) * 86400 overflows.
int64_t floor_mod(int64_t a, int64_t b) {
  const int64_t r = a % b;
  return r != 0 && (r < 0) != (b < 0) ? r + b : r;
}

// Writes v at least `width` characters wide. The sign counts toward the width: zero padding goes
// between sign and digits, space padding before the sign.
void put_num(std::string& out, int64_t v, int width, Pad pad, bool force_sign = false) {
  char digits[24];
  int n = 0;
  // Negated as unsigned, since -INT64_MIN does not fit in int64_t. The largest magnitude has 20
  // digits at most, which fit in the buffer.
  uint64_t mag = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  // Runs at least once so that 0 gives a digit. The digits come out lowest first and are copied
  // back in reverse below.
  do {
    digits[n++] = static_cast<char>('0' + mag % 10);
    mag /= 10;
  } while (mag);
  const char sign = v < 0 ? '-' : force_sign ? '+' : 0;
  int len = n + (sign ? 1 : 0);
  // For -5 at width 5 the length is 2 and the fill 3: "-0005" with zeros, "   -5" with spaces. A
  // number longer than the width is never cut.
  int fill = pad == Pad::None ? 0 : std::max(0, width - len);
  // Padding, sign and digits in one piece (a width is a field's natural one: at most 10).
  char piece[48];
  int k = 0;
  if (pad == Pad::Space) k = fill;
  std::fill_n(piece, k, ' ');
  if (sign) piece[k++] = sign;
  if (pad == Pad::Zero) std::fill_n(piece + k, fill, '0'), k += fill;
  while (n) piece[k++] = digits[--n];
  out.append(piece, k);
}

// Writes exactly `width` digits, keeping leading zeros, as a fraction needs: 7 at width 3 is
// "007". Higher digits are dropped, so the caller must scale v to fit.
void put_fixed_digits(std::string& out, uint64_t v, int width) {
  char buf[24];
  for (int i = width - 1; i >= 0; --i) {
    buf[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  out.append(buf, width);
}

// Dot and fraction, as many digits as the value needs: none, 3, 6 or 9.
void put_auto_fraction(std::string& out, uint32_t nanos) {
  if (nanos == 0) return;
  out.push_back('.');
  // The coarsest unit is tried first, because a multiple of a million is also one of a thousand:
  // 250,000,000 gives .250, 1,234,000 gives .001234 and 1,500 gives .000001500.
  if (nanos % 1'000'000 == 0)
    put_fixed_digits(out, nanos / 1'000'000, 3);
  else if (nanos % 1'000 == 0)
    put_fixed_digits(out, nanos / 1'000, 6);
  else
    put_fixed_digits(out, nanos, 9);
}

// The styles of %z, %:z, %::z and %:::z, in that order. Hours prints no colon at all.
enum class Colons { None, Minutes, Seconds, Hours };

// A UTC offset: +hhmm (minutes rounded), +hh:mm, +hh:mm:ss or +hh (minutes dropped).
void put_offset(std::string& out, long off, Colons style) {
  out.push_back(off < 0 ? '-' : '+');
  // Works on the magnitude, so that -12600 splits into 3 hours and 30 minutes behind one minus
  // sign.
  long a = off < 0 ? -off : off;
  long h, m = 0, s = 0;
  if (style == Colons::Hours) {
    h = a / 3600;
  } else if (style == Colons::Seconds) {
    h = a / 3600, m = a / 60 % 60, s = a % 60;
  } else {
    // Rounded before the split into hours and minutes, so that the carry reaches the hours: 3599
    // seconds become 60 minutes and print as 01:00, not 00:60.
    long mins = (a + 30) / 60;
    h = mins / 60, m = mins % 60;
  }
  put_num(out, h, 2, Pad::Zero);
  if (style == Colons::Hours) return;
  if (style != Colons::None) out.push_back(':');
  put_num(out, m, 2, Pad::Zero);
  if (style != Colons::Seconds) return;
  out.push_back(':');
  put_num(out, s, 2, Pad::Zero);
}

// The offset as a zone name: +hh:mm, with :ss only when the offset has seconds.
void put_zone(std::string& out, long off) {
  put_offset(out, off, off % 60 ? Colons::Seconds : Colons::Minutes);
}

int iso_weeks_in(int64_t y) {
  // The weekday of 31 December of year y, with Sunday as 0. A year has 53 ISO weeks if it ends on
  // a Thursday or the year before ended on a Wednesday: p(2020) is 2510 mod 7 = 4, so 2020 has 53.
  auto p = [](int64_t y) { return floor_mod(y + floor_div(y, 4) - floor_div(y, 100) + floor_div(y, 400), 7); };
  return p(y) == 4 || p(y - 1) == 3 ? 53 : 52;
}

struct IsoWeek {
  int64_t year;
  int week;
};

IsoWeek iso_week(const LocalTime& t) {
  const int wd = (t.weekday + 6) % 7 + 1;  // Monday 1 .. Sunday 7
  // yearday counts from 0. Friday 2021-01-01 gives (1 - 5 + 10) / 7 = 0, so it belongs to week 53
  // of 2020. Tuesday 2024-12-31 gives (366 - 2 + 10) / 7 = 53, more than the 52 weeks of 2024, so
  // it is week 1 of 2025.
  int week = (t.yearday + 1 - wd + 10) / 7;
  if (week < 1) return {t.year - 1, iso_weeks_in(t.year - 1)};
  if (week > iso_weeks_in(t.year)) return {t.year + 1, 1};
  return {t.year, week};
}

// One numeric specification: its value, natural width and padding. Years outside 0-9999 carry
// an explicit sign, as ISO 8601 asks.
struct Numeric {
  int64_t value;
  int width;
  Pad pad;
  bool needs_date;
  bool year = false;
};

// Gives nullopt for a letter that is no number, which sends write on to the other kinds. For a
// time of day the date fields are zero and date values are still computed here; write discards
// them through needs_date.
std::optional<Numeric> numeric(char c, const LocalTime& t) {
  const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
  switch (c) {
    case 'Y': return Numeric{t.year, 4, Pad::Zero, true, true};
    case 'C': return Numeric{floor_div(t.year, 100), 2, Pad::Zero, true};
    case 'y': return Numeric{floor_mod(t.year, 100), 2, Pad::Zero, true};
    case 'q': return Numeric{(t.month - 1) / 3 + 1, 1, Pad::Zero, true};
    case 'm': return Numeric{t.month, 2, Pad::Zero, true};
    case 'd': return Numeric{t.day, 2, Pad::Zero, true};
    case 'e': return Numeric{t.day, 2, Pad::Space, true};
    case 'w': return Numeric{t.weekday, 1, Pad::Zero, true};
    case 'u': return Numeric{t.weekday == 0 ? 7 : t.weekday, 1, Pad::Zero, true};
    // Days before the first Sunday are in week 0: a year that starts on a Saturday gives (0 + 7 -
    // 6) / 7 = 0, one that starts on a Sunday gives 1. %W does the same with Monday as the first
    // day.
    case 'U': return Numeric{(t.yearday + 7 - t.weekday) / 7, 2, Pad::Zero, true};
    case 'W': return Numeric{(t.yearday + 7 - (t.weekday + 6) % 7) / 7, 2, Pad::Zero, true};
    case 'G': return Numeric{iso_week(t).year, 4, Pad::Zero, true, true};
    case 'g': return Numeric{floor_mod(iso_week(t).year, 100), 2, Pad::Zero, true};
    case 'V': return Numeric{iso_week(t).week, 2, Pad::Zero, true};
    case 'j': return Numeric{t.yearday + 1, 3, Pad::Zero, true};
    case 'H': return Numeric{t.hour, 2, Pad::Zero, false};
    case 'k': return Numeric{t.hour, 2, Pad::Space, false};
    case 'I': return Numeric{hour12, 2, Pad::Zero, false};
    case 'l': return Numeric{hour12, 2, Pad::Space, false};
    case 'M': return Numeric{t.minute, 2, Pad::Zero, false};
    case 'S': return Numeric{t.second, 2, Pad::Zero, false};
    case 'f': return Numeric{t.nanos, 9, Pad::Zero, false};
    case 's': return Numeric{t.epoch_secs, 1, Pad::Zero, true};
    default: return std::nullopt;
  }
}

// Specifications that stand for a fixed sequence of others.
const char* composite(char c) {
  // None of these patterns contains another composite, so write calls itself only one level deep.
  switch (c) {
    case 'D': case 'x': return "%m/%d/%y";
    case 'F': return "%Y-%m-%d";
    case 'v': return "%e-%b-%Y";
    case 'R': return "%H:%M";
    case 'T': case 'X': return "%H:%M:%S";
    case 'r': return "%I:%M:%S %p";
    case 'c': return "%a %b %e %H:%M:%S %Y";
    default: return nullptr;
  }
}

enum class Moment { Dated, TimeOfDay };

// Writes the pattern for t. Without a date (a time of day), date, zone and timestamp
// specifications fail like unknown ones.
bool write(std::string& out, std::string_view pat, const LocalTime& t, Moment moment) {
  const bool has_date = moment == Moment::Dated;
  size_t i = 0;
  const size_t n = pat.size();
  while (i < n) {
    const size_t pct = pat.find('%', i);
    if (pct == std::string_view::npos) {
      out.append(pat.substr(i));
      break;
    }
    out.append(pat.substr(i, pct - i));
    i = pct + 1;
    if (i >= n) return false;
    std::optional<Pad> pad;
    // An optional flag replaces the padding of the number after it: for day 5, %d gives "05", %-d
    // gives "5" and %_d gives " 5".
    if (pat[i] == '-' || pat[i] == '_' || pat[i] == '0') {
      pad = pat[i] == '-' ? Pad::None : pat[i] == '_' ? Pad::Space : Pad::Zero;
      if (++i >= n) return false;
    }
    const char c = pat[i++];
    if (auto num = numeric(c, t)) {
      if (num->needs_date && !has_date) return false;
      const Pad p = pad.value_or(num->pad);
      const bool sign = num->year && (num->value < 0 || num->value > 9999);
      // The sign gets a place of its own, so the year keeps four digits: -5 becomes "-0005" and
      // 12345 becomes "+12345".
      put_num(out, num->value, num->width + (sign ? 1 : 0), p, sign);
      continue;
    }
    if (pad) return false;  // padding applies to numbers only
    if (const char* sub = composite(c)) {
      // The moment is passed on, so for a time of day %T works while %c fails at its weekday.
      if (!write(out, sub, t, moment)) return false;
      continue;
    }
    // What follows the letter just read. Longer specifications look ahead in it and must move i
    // past what they use, or those characters would be printed as text.
    auto rest = pat.substr(i);
    auto zone = [&](Colons style, size_t used) {
      i += used;
      put_offset(out, t.offset, style);
      return has_date;
    };
    switch (c) {
      case 'b': case 'h': case 'B': case 'a': case 'A': {
        // Must come before the lookup: a time of day has month 0, which would index before the
        // start of kMonths.
        if (!has_date) return false;
        const char* name = c == 'a' || c == 'A' ? kDays[t.weekday] : kMonths[t.month - 1];
        out.append(name, c == 'B' || c == 'A' ? std::strlen(name) : 3);
        break;
      }
      case 'P': out.append(t.hour < 12 ? "am" : "pm"); break;
      case 'p': out.append(t.hour < 12 ? "AM" : "PM"); break;
      case 't': out.push_back('\t'); break;
      case 'n': out.push_back('\n'); break;
      case '%': out.push_back('%'); break;
      case 'z': if (!zone(Colons::None, 0)) return false; break;
      case ':':
        if (rest.starts_with("z")) {
          if (!zone(Colons::Minutes, 1)) return false;
        } else if (rest.starts_with(":z")) {
          if (!zone(Colons::Seconds, 2)) return false;
        } else if (rest.starts_with("::z")) {
          if (!zone(Colons::Hours, 3)) return false;
        } else {
          return false;
        }
        break;
      case 'Z':
        if (!has_date) return false;
        put_zone(out, t.offset);
        break;
      case '+':
        // The fraction is left out when it is zero. The offset is added separately, rounded to
        // minutes.
        if (!has_date || !write(out, "%Y-%m-%dT%H:%M:%S%.f", t, Moment::Dated)) return false;
        put_offset(out, t.offset, Colons::Minutes);
        break;
      case '.':
        if (rest.starts_with("f")) {
          put_auto_fraction(out, t.nanos);
          i += 1;
        } else if (rest.size() >= 2 && rest[1] == 'f' && (rest[0] == '3' || rest[0] == '6' || rest[0] == '9')) {
          const int digits = rest[0] - '0';
          out.push_back('.');
          // Cut, not rounded: 999,999,999 nanoseconds give .999, as rounding up would have to
          // carry into the seconds already written.
          put_fixed_digits(out, t.nanos / (digits == 3 ? 1'000'000 : digits == 6 ? 1'000 : 1), digits);
          i += 2;
        } else {
          return false;
        }
        break;
      // The same fractions without the dot: %3f, %6f and %9f.
      case '3': case '6': case '9': {
        if (!rest.starts_with("f")) return false;
        const int digits = c - '0';
        put_fixed_digits(out, t.nanos / (digits == 3 ? 1'000'000 : digits == 6 ? 1'000 : 1), digits);
        i += 1;
        break;
      }
      default: return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::string> format_time(Instant t, std::string_view pattern) {
  auto local = to_local(t);
  if (!local) return std::nullopt;  // a time beyond the calendar has no value, in any pattern
  std::string out;
  if (pattern.find('%') == std::string_view::npos) return std::string(pattern);
  out.reserve(pattern.size() + 16);
  if (!write(out, pattern, *local, Moment::Dated)) return std::nullopt;
  return out;
}

std::optional<std::string> format_time_of_day(int64_t secs, std::string_view pattern) {
  // Any number of seconds wraps into one day: -1 is 23:59:59 and 90000 is 01:00:00. The
  // nanoseconds stay 0, so %f prints nine zeros and %.f nothing.
  secs = floor_mod(secs, 86400);
  LocalTime t{};
  t.hour = static_cast<int>(secs / 3600);
  t.minute = static_cast<int>(secs / 60 % 60);
  t.second = static_cast<int>(secs % 60);
  std::string out;
  if (!write(out, pattern, t, Moment::TimeOfDay)) return std::nullopt;
  return out;
}

// Works byte by byte, which is sound for UTF-8, where the byte of ':' never occurs inside a longer
// character. Each colon grows from one byte to three.
std::string replace_colons(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c == ':')
      out.append("\xEA\x9E\x89");  // U+A789
    else
      out.push_back(c);
  }
  return out;
}

std::optional<CalendarDate> parse_date(std::string_view s) {
  // Reads 1 to max_digits ASCII digits.
  auto digits = [&](size_t max_digits) -> std::optional<int64_t> {
    size_t k = 0;
    int64_t v = 0;
    while (k < s.size() && k < max_digits && s[k] >= '0' && s[k] <= '9') v = v * 10 + (s[k++] - '0');
    // No digit at all is a failure, not a zero, so "2025--1" is refused.
    if (k == 0) return std::nullopt;
    s.remove_prefix(k);
    return v;
  };
  auto hyphen = [&] {
    if (!s.starts_with('-')) return false;
    s.remove_prefix(1);
    return true;
  };
  bool negative = false;
  if (s.starts_with('+') || s.starts_with('-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  // Nine digits keep the year far from overflow. A tenth is left in s, where the hyphen is
  // expected, and fails the parse.
  auto year = digits(9);
  if (!year || !hyphen()) return std::nullopt;
  auto month = digits(2);
  if (!month || !hyphen()) return std::nullopt;
  auto day = digits(2);
  // The whole text must be used up: "2025-01-311" leaves a "1" behind and is refused, while
  // "2025-1-5" is accepted.
  if (!day || !s.empty()) return std::nullopt;
  CalendarDate d{negative ? -*year : *year, static_cast<int>(*month), static_cast<int>(*day)};
  // The digit counts alone would let month 13 through, so the ranges are checked here, once the
  // sign is applied to the year.
  if (!valid_date(d.year, d.month, d.day)) return std::nullopt;
  return d;
}

}  // namespace vorl
