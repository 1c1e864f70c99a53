#include "meta/format.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "base/datefmt.h"

namespace vorl::meta {

namespace {

// Widths and decimals beyond this make no sense in a file name; such a format is treated like any
// other format the rules do not know.
constexpr uint64_t kMaxCount = 65535;

std::string non_finite(double v) { return std::isnan(v) ? "NaN" : v < 0 ? "-inf" : "inf"; }

// Exactly `decimals` digits after the point, correctly rounded (ties to even on the exact value).
std::string fixed(double v, size_t decimals) {
  std::string out(decimals + 330, '\0');  // 309 integer digits, sign, point
  auto r = std::to_chars(out.data(), out.data() + out.size(), v, std::chars_format::fixed,
                         static_cast<int>(decimals));
  out.resize(static_cast<size_t>(r.ptr - out.data()));
  return out;
}

int64_t clamp_i64(double v) {
  if (std::isnan(v)) return 0;
  // As a double this constant is 2^63, the first value that does not fit, hence >= rather than >.
  if (v >= 9223372036854775807.0) return INT64_MAX;
  if (v <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(v);
}

// A count such as a width: an optional "+", then decimal digits only.
std::optional<uint64_t> parse_count(std::string_view s) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<uint64_t>(c - '0');
    // Checking after each digit keeps n small, so a long run of digits cannot overflow it.
    if (n > kMaxCount) return std::nullopt;
  }
  return n;
}

std::string generic(double v, std::string_view format) {
  if (!format.empty() && format[0] == '.') {
    if (auto decimals = parse_count(format.substr(1))) return fixed(v, *decimals);
  } else if (auto width = parse_count(format)) {
    return fmt::format("{:0{}}", clamp_i64(std::round(v)), *width);
  }
  if (v != std::trunc(v)) {
    std::string s = fixed(v, 5);
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
  }
  return std::to_string(clamp_i64(v));
}

std::optional<std::string> duration(double v, std::string_view format) {
  double r = std::round(v);
  // The negated test also sends NaN to 0.
  uint64_t s = !(r > 0) ? 0 : r >= 18446744073709551615.0 ? UINT64_MAX : static_cast<uint64_t>(r);
  if (format == "s") return std::to_string(s);
  if (format.find('%') != std::string_view::npos) {
    // Whole days are dropped: 90000 seconds format as 01:00:00 would.
    auto t = format_time_of_day(static_cast<int64_t>(s % 86400), format);
    if (!t) return std::nullopt;
    return replace_colons(*t);
  }
  if (s > 3599) return fmt::format("{}h{:02}m{:02}s", s / 3600, s / 60 % 60, s % 60);
  return fmt::format("{}m{:02}s", s / 60, s % 60);
}

std::string size(double v, std::string_view format) {
  if (format == "b") return generic(v, "");
  if (v < 1000) return shortest(v) + " B";
  static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB"};
  int i = 0;
  // The unit is settled before rounding, so 999990 gives 1000.0 KB, not 1.0 MB.
  while (v >= 1000 && i < 4) {
    v /= 1000;
    ++i;
  }
  return fixed(v, 1) + " " + kUnits[i - 1];
}

// Degrees, minutes and seconds with the hemisphere: 48°51′24″N. Seconds are rounded on their own,
// so 60 can appear.
std::string dms(double v, bool latitude) {
  const char* hemisphere = latitude ? (v >= 0 ? "N" : "S") : (v >= 0 ? "E" : "W");
  double a = std::fabs(v);
  double degrees = std::trunc(a);
  double minutes = std::trunc((a - degrees) * 60);
  double seconds = std::round(std::fmod(a * 3600, 60));
  return fmt::format("{}°{:02}′{:02}″{}", clamp_i64(degrees), clamp_i64(minutes), clamp_i64(seconds),
                     hemisphere);
}

std::optional<std::string> number(std::string_view token, std::string_view format, double v) {
  if (token == "duration") return duration(v, format);
  if (token == "size") return size(v, format);
  if ((token == "lat" || token == "lon") && format == "dms") return dms(v, token == "lat");
  return generic(v, format);
}

}  // namespace

std::string shortest(double v) {
  if (!std::isfinite(v)) return non_finite(v);
  // Fits the longest fixed forms: 309 integer digits, or well over 300 decimals for tiny values.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

std::optional<std::string> format_value(std::string_view token, std::string_view format, const Val& v) {
  std::optional<std::string> out;
  if (auto* s = std::get_if<Val::Text>(&v.v)) {
    out = *s;
  } else if (auto* n = std::get_if<Val::Num>(&v.v)) {
    if (!std::isfinite(*n)) return std::nullopt;  // a zero denominator, a broken header: no number to name by
    out = number(token, format, *n);
  } else if (auto* t = std::get_if<Val::Time>(&v.v)) {
    out = format_time(*t, format.empty() ? "%Y-%m-%d" : format);
    if (out) out = replace_colons(*out);
  }
  if (out && out->empty()) return std::nullopt;
  return out;
}

}  // namespace vorl::meta
