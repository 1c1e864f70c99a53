// The EXIF fields the map is made of and how their values become tokens, shared by the two EXIF
// readers: Exiv2's (meta/exif.cpp, in the plugin) and the small one for plain JPEGs
// (meta/jpeg_exif.cpp, in the core). Both hand fill the fields they found through an accessor
// with the same members, so a field means the same tokens whichever reader found it:
//   int type()                  TIFF type code (1 BYTE, 2 ASCII, 3 SHORT, 4 LONG, 5 RATIONAL, ...)
//   long count()                components (bytes for ASCII)
//   long integer(long n)        component n of a BYTE, SHORT or LONG field
//   std::pair<double, double> rational(long n)   component n of a RATIONAL or SRATIONAL field
//   std::string ascii()         the stored bytes of an ASCII field
//   std::string shown()         the value as Exiv2 prints it (for fields of an unexpected type)
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/text.h"
#include "base/time.h"
#include "meta/format.h"
#include "meta/tokens.h"
#include "meta/value.h"

namespace vorl::meta::exif_fields {

enum Field {
  Make, Model, Lens, Owner, Iso, FNumber, Focal, Dpi, PixelX, ImageWidth, PixelY, ImageLength,
  Exposure, Flash, Orientation, ColorSpace, LatRef, Lat, LonRef, Lon, AltRef, Alt,
  Original, SubOriginal, Digitized, SubDigitized, FieldCount
};

enum class Ifd { Image, Photo, Gps };  // IFD0, the Exif IFD, the GPS IFD

struct Wanted {
  Ifd ifd;
  uint16_t tag;
};

constexpr std::array<Wanted, FieldCount> kWanted = {{
    {Ifd::Image, 0x010F}, {Ifd::Image, 0x0110}, {Ifd::Photo, 0xA434}, {Ifd::Photo, 0xA430},
    {Ifd::Photo, 0x8827}, {Ifd::Photo, 0x829D}, {Ifd::Photo, 0x920A}, {Ifd::Image, 0x011A},
    {Ifd::Photo, 0xA002}, {Ifd::Image, 0x0100}, {Ifd::Photo, 0xA003}, {Ifd::Image, 0x0101},
    {Ifd::Photo, 0x829A}, {Ifd::Photo, 0x9209}, {Ifd::Image, 0x0112}, {Ifd::Photo, 0xA001},
    {Ifd::Gps, 0x0001}, {Ifd::Gps, 0x0002}, {Ifd::Gps, 0x0003}, {Ifd::Gps, 0x0004},
    {Ifd::Gps, 0x0005}, {Ifd::Gps, 0x0006},
    {Ifd::Photo, 0x9003}, {Ifd::Photo, 0x9291}, {Ifd::Photo, 0x9004}, {Ifd::Photo, 0x9292},
}};

// Each wanted tag names one field, whatever its IFD. A tag's field is looked up for every entry of
// every IFD read, so the tags are spread over a table of 256 slots by a multiplier, found at
// compile time, under which no two wanted tags share a slot.
constexpr uint32_t tag_slot(uint16_t tag, uint32_t multiplier) { return (tag * multiplier) >> 24; }
constexpr uint32_t kTagMultiplier = [] {
  for (uint32_t m = 0x9E3779B1;; m += 2) {  // odd numbers from the golden ratio's bits up
    std::array<bool, 256> used{};
    bool apart = true;
    for (const Wanted& w : kWanted) apart = apart && !std::exchange(used[tag_slot(w.tag, m)], true);
    if (apart) return m;
  }
}();
constexpr auto kBySlot = [] {
  std::array<uint8_t, 256> a{};
  a.fill(FieldCount);
  for (size_t i = 0; i < FieldCount; ++i) a[tag_slot(kWanted[i].tag, kTagMultiplier)] = static_cast<uint8_t>(i);
  return a;
}();

// The field of (ifd, tag), or FieldCount.
inline Field field_of(Ifd ifd, uint16_t tag) {
  const auto f = static_cast<Field>(kBySlot[tag_slot(tag, kTagMultiplier)]);
  return f != FieldCount && kWanted[f].tag == tag && kWanted[f].ifd == ifd ? f : FieldCount;
}

template <class F>
using Fields = std::array<const F*, FieldCount>;

enum Type { Byte = 1, Ascii = 2, Short = 3, Long = 4, Rational = 5, SRational = 10 };

template <class F>
bool is_integer_type(const F* d) {
  auto t = d->type();
  return t == Byte || t == Short || t == Long;
}

// The n-th component of a BYTE, SHORT, LONG, RATIONAL or SRATIONAL field; other types count as
// absent, and so does a rational with a zero denominator (an infinity or NaN is no value).
template <class F>
std::optional<double> number(const F* d, long n = 0) {
  if (!d || d->count() <= n) return std::nullopt;
  if (is_integer_type(d)) return static_cast<double>(d->integer(n));
  if (d->type() == Rational || d->type() == SRational) {
    auto [num, den] = d->rational(n);
    if (den == 0) return std::nullopt;
    return num / den;
  }
  return std::nullopt;
}

// The first string of an ASCII field, as stored.
template <class F>
std::optional<std::string> first_string(const F* d) {
  if (!d || d->type() != Ascii || d->count() == 0) return std::nullopt;
  std::string s = d->ascii();
  s.resize(std::min(s.size(), s.find('\0')));
  return s;
}

template <class F>
std::optional<std::string> text_of(const F* d) {
  auto s = first_string(d);
  if (!s) return std::nullopt;
  std::string t(text::trim(text::lossy(*s)));
  if (t.empty()) return std::nullopt;
  return t;
}

inline std::string exposure_text(double t) {
  if (t > 0 && t < 1) return "1\u2215" + shortest(std::round(1 / t));
  return shortest(t);
}

inline const char* orientation_text(long v) {
  static constexpr const char* kTexts[] = {
      "row 0 at top and column 0 at left",     "row 0 at top and column 0 at right",
      "row 0 at bottom and column 0 at right", "row 0 at bottom and column 0 at left",
      "row 0 at left and column 0 at top",     "row 0 at right and column 0 at top",
      "row 0 at right and column 0 at bottom", "row 0 at left and column 0 at bottom"};
  return v >= 1 && v <= 8 ? kTexts[v - 1] : nullptr;
}

inline const char* color_space_text(long v) { return v == 1 ? "sRGB" : v == 65535 ? "uncalibrated" : nullptr; }

// A described field: its table text, else "[reserved <what> <value>]".
template <class F>
std::optional<std::string> described(const F* d, const char* what, const char* (*table)(long)) {
  if (!d || d->count() == 0) return std::nullopt;
  std::string s;
  if (is_integer_type(d)) {
    long v = d->integer(0);
    if (const char* t = table(v)) s = t;
    else s = "[reserved " + std::string(what) + " " + std::to_string(v) + "]";
  } else {
    s = "[reserved " + std::string(what) + " " + text::lossy(d->shown()) + "]";
  }
  auto is_trimmed = [](char32_t c) { return c == '"' || text::is_space(c); };
  if (text::is_ascii(s)) {  // a table's text or a number, as nearly always: trimmed in place
    size_t a = 0, b = s.size();
    while (a < b && is_trimmed(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && is_trimmed(static_cast<unsigned char>(s[b - 1]))) --b;
    if (a == b) return std::nullopt;
    return s.substr(a, b - a);
  }
  std::u32string u = text::decode(s);
  size_t a = 0, b = u.size();
  while (a < b && is_trimmed(u[a])) ++a;
  while (b > a && is_trimmed(u[b - 1])) --b;
  if (a == b) return std::nullopt;
  return text::encode(std::u32string_view(u).substr(a, b - a));
}

// Degrees from up to three RATIONAL components, negated for the southern or western reference.
template <class F>
std::optional<double> coordinate(const F* value, const F* ref, char negative) {
  if (!value || value->type() != Rational) return std::nullopt;
  double deg = 0;
  const double scale[] = {1, 60, 3600};
  for (long i = 0; i < std::min(value->count(), 3L); ++i) {
    auto part = number(value, i);
    if (!part) return std::nullopt;
    deg += *part / scale[i];
  }
  auto r = first_string(ref);
  if (r && !r->empty() && (*r)[0] == negative) deg = -deg;
  return deg;
}

// An EXIF date-time "YYYY:MM:DD HH:MM:SS" with its sub-second field, as local wall-clock time.
template <class F>
std::optional<Instant> exif_time(const F* date, const F* sub) {
  auto s = first_string(date);
  if (!s || s->size() < 19) return std::nullopt;
  int v[6] = {};
  static constexpr int kStart[] = {0, 5, 8, 11, 14, 17}, kLen[] = {4, 2, 2, 2, 2, 2};
  static constexpr int kSep[] = {4, 7, 10, 13, 16};
  for (int i = 0; i < 5; ++i)
    if ((*s)[kSep[i]] != (i == 2 ? ' ' : ':')) return std::nullopt;
  for (int i = 0; i < 6; ++i)
    for (int j = kStart[i]; j < kStart[i] + kLen[i]; ++j) {
      char c = (*s)[j];
      if (c < '0' || c > '9') return std::nullopt;
      v[i] = v[i] * 10 + (c - '0');
    }
  uint32_t nanos = 0;
  if (auto f = first_string(sub); f && !f->empty()) {
    int digits = 0;
    for (char c : *f) {
      if (digits == 9 || c == ' ') break;
      if (c < '0' || c > '9') {
        digits = 0;
        nanos = 0;
        break;
      }
      nanos = nanos * 10 + static_cast<uint32_t>(c - '0');
      ++digits;
    }
    for (int i = digits; i > 0 && i < 9; ++i) nanos *= 10;
  }
  if (!valid_date(v[0], v[1], v[2]) || v[3] > 23 || v[4] > 59 || v[5] > 59) return std::nullopt;
  return from_local(v[0], v[1], v[2], v[3], v[4], v[5], nanos);
}

template <class F>
std::optional<Instant> taken(const Fields<F>& f) {
  if (auto t = exif_time(f[Original], f[SubOriginal])) return t;
  return exif_time(f[Digitized], f[SubDigitized]);
}

template <class F>
void fill(const Fields<F>& f, Map& m, Tokens tokens = kAllTokens) {
  static constexpr std::pair<Field, Tokens> kTexts[] = {
      {Make, token("make")}, {Model, token("model")}, {Lens, token("lens")}, {Owner, token("owner")}};
  for (auto [field, key] : kTexts)
    if (tokens.any_of(key))
      if (auto s = text_of(f[field])) m.set(token_name(key), Val{*s});
  static constexpr std::pair<Field, Tokens> kNumbers[] = {
      {Iso, token("iso")}, {FNumber, token("fnumber")}, {Focal, token("focal")}, {Dpi, token("dpi")}};
  for (auto [field, key] : kNumbers)
    if (tokens.any_of(key))
      if (auto n = number(f[field])) m.set(token_name(key), Val{*n});

  if (tokens.any_of(token("width") | token("height"))) {
    auto width = number(f[PixelX]);
    if (!width) width = number(f[ImageWidth]);
    auto height = number(f[PixelY]);
    if (!height) height = number(f[ImageLength]);
    if (width && height) {
      m.set("width", Val{*width});
      m.set("height", Val{*height});
    }
  }

  if (tokens.any_of(token("exposure")))
    if (auto t = number(f[Exposure])) m.set("exposure", Val{exposure_text(*t)});
  if (tokens.any_of(token("flash")))
    if (auto n = number(f[Flash])) {
      double v = std::trunc(*n);
      uint32_t bits = !(v > 0) ? 0 : v >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(v);
      m.set("flash", Val{std::string(bits & 1 ? "flash" : "no flash")});
    }
  if (tokens.any_of(token("orientation")))
    if (auto s = described(f[Orientation], "orientation", orientation_text)) m.set("orientation", Val{*s});
  if (tokens.any_of(token("colorspace")))
    if (auto s = described(f[ColorSpace], "color space", color_space_text)) m.set("colorspace", Val{*s});

  if (tokens.any_of(token("lat")))
    if (auto d = coordinate(f[Lat], f[LatRef], 'S')) m.set("lat", Val{*d});
  if (tokens.any_of(token("lon")))
    if (auto d = coordinate(f[Lon], f[LonRef], 'W')) m.set("lon", Val{*d});
  if (tokens.any_of(token("alt")))
    if (auto a = number(f[Alt])) {
      const F* ref = f[AltRef];
      bool below = ref && is_integer_type(ref) && ref->count() > 0 && ref->integer(0) == 1;
      m.set("alt", Val{below ? -*a : *a});
    }
  if (tokens.any_of(token("taken")))
    if (auto t = taken(f)) m.set("taken", Val{*t});
}

}  // namespace vorl::meta::exif_fields
