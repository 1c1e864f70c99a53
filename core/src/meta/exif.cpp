// Camera tokens and the capture time from EXIF, read with Exiv2 (JPEG, TIFF and raw files, PNG,
// WebP, and HEIF/AVIF/CR3 through its BMFF support). Only the primary image's fields are used.
#include <exiv2/exiv2.hpp>
#include <exiv2/webpimage.hpp>

#include <array>
#include <cmath>
#include <memory>
#include <mutex>

#include "base/text.h"
#include "meta/exif_plugin.h"
#include "meta/format.h"
#include "meta/readers.h"
#include "meta/sniff.h"
#include "platform/fs.h"

namespace vorl::meta {

namespace {

enum Field {
  Make, Model, Lens, Owner, Iso, FNumber, Focal, Dpi, PixelX, ImageWidth, PixelY, ImageLength,
  Exposure, Flash, Orientation, ColorSpace, LatRef, Lat, LonRef, Lon, AltRef, Alt,
  Original, SubOriginal, Digitized, SubDigitized, FieldCount
};

struct Wanted {
  const char* group;  // Exiv2's name of the IFD: Image is IFD0, Photo the Exif IFD
  uint16_t tag;
};

constexpr std::array<Wanted, FieldCount> kWanted = {{
    {"Image", 0x010F}, {"Image", 0x0110}, {"Photo", 0xA434}, {"Photo", 0xA430},
    {"Photo", 0x8827}, {"Photo", 0x829D}, {"Photo", 0x920A}, {"Image", 0x011A},
    {"Photo", 0xA002}, {"Image", 0x0100}, {"Photo", 0xA003}, {"Image", 0x0101},
    {"Photo", 0x829A}, {"Photo", 0x9209}, {"Image", 0x0112}, {"Photo", 0xA001},
    {"GPSInfo", 0x0001}, {"GPSInfo", 0x0002}, {"GPSInfo", 0x0003}, {"GPSInfo", 0x0004},
    {"GPSInfo", 0x0005}, {"GPSInfo", 0x0006},
    {"Photo", 0x9003}, {"Photo", 0x9291}, {"Photo", 0x9004}, {"Photo", 0x9292},
}};

using Fields = std::array<const Exiv2::Exifdatum*, FieldCount>;

void init_exiv2() {
  static std::once_flag once;
  std::call_once(once, [] {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::XmpParser::initialize();  // not thread-safe on first use
    Exiv2::enableBMFF(true);
  });
}

// Photo containers only. Exiv2's video parsers (QuickTime, RIFF, Matroska, ASF) are not what
// this reader is for, and they loop or crash on broken files.
bool is_still_image(int type) {
  namespace t = Exiv2::ImageType;
  for (int ok : {t::jpeg, t::exv, t::tiff, t::cr2, t::crw, t::orf, t::rw2, t::raf, t::mrw, t::png,
                 t::webp, t::bmff, t::jp2, t::psd, t::pgf})
    if (type == ok) return true;
  return false;
}

std::unique_ptr<Exiv2::Image> parse(Exiv2::BasicIo::AutoPtr io) {
  if (!is_still_image(Exiv2::ImageFactory::getType(*io))) return nullptr;
  std::unique_ptr<Exiv2::Image> img(Exiv2::ImageFactory::open(io).release());
  if (!img) return nullptr;
  img->readMetadata();
  return img;
}

// The parsed image, or nothing; Exiv2 throws for broken files. Small files are parsed from the
// bytes already read. The file is opened as a plain file: Exiv2's own open would take names such
// as "-" or "http://..." for standard input or a download.
std::unique_ptr<Exiv2::Image> open_image(const Source& s) {
  init_exiv2();
  auto memory = [&s] {
    return Exiv2::BasicIo::AutoPtr(
        new Exiv2::MemIo(reinterpret_cast<const Exiv2::byte*>(s.head.data()), static_cast<long>(s.head.size())));
  };
  if (s.whole()) return parse(memory());
  // A JPEG's metadata segments nearly always lie in its head. Exiv2 throws when one is cut
  // short, and then the file itself is read.
  if (is_jpeg(s.head)) {
    try {
      return parse(memory());
    } catch (...) {
    }
  }
  return parse(Exiv2::BasicIo::AutoPtr(new Exiv2::FileIo(s.path.native())));
}

Fields find_fields(const Exiv2::ExifData& data) {
  Fields f{};
  for (const auto& d : data) {
    const uint16_t tag = d.tag();
    for (size_t i = 0; i < FieldCount; ++i) {
      if (f[i] || kWanted[i].tag != tag || d.groupName() != kWanted[i].group) continue;
      f[i] = &d;
      break;
    }
  }
  return f;
}

bool is_integer_type(const Exiv2::Exifdatum* d) {
  auto t = d->typeId();
  return t == Exiv2::unsignedByte || t == Exiv2::unsignedShort || t == Exiv2::unsignedLong;
}

// The n-th component of a BYTE, SHORT, LONG, RATIONAL or SRATIONAL field; other types count as
// absent. Rationals are divided as doubles, so a zero denominator gives an infinity or NaN.
std::optional<double> number(const Exiv2::Exifdatum* d, long n = 0) {
  if (!d || d->count() <= n) return std::nullopt;
  if (is_integer_type(d)) return static_cast<double>(d->toLong(n));
  const Exiv2::Value& v = d->value();
  if (auto* r = dynamic_cast<const Exiv2::URationalValue*>(&v); r && d->typeId() == Exiv2::unsignedRational)
    return static_cast<double>(r->value_.at(n).first) / static_cast<double>(r->value_.at(n).second);
  if (auto* r = dynamic_cast<const Exiv2::RationalValue*>(&v); r && d->typeId() == Exiv2::signedRational)
    return static_cast<double>(r->value_.at(n).first) / static_cast<double>(r->value_.at(n).second);
  return std::nullopt;
}

// The first string of an ASCII field, as stored.
std::optional<std::string> first_string(const Exiv2::Exifdatum* d) {
  if (!d || d->typeId() != Exiv2::asciiString || d->count() == 0) return std::nullopt;
  // The stored bytes directly: toString goes through a string stream, which costs more than
  // parsing the rest of a small photo's EXIF.
  auto* ascii = dynamic_cast<const Exiv2::StringValueBase*>(&d->value());
  std::string s = ascii ? ascii->value_ : d->value().toString();
  s.resize(std::min(s.size(), s.find('\0')));
  return s;
}

std::optional<std::string> text_of(const Exiv2::Exifdatum* d) {
  auto s = first_string(d);
  if (!s) return std::nullopt;
  std::string t(text::trim(text::lossy(*s)));
  if (t.empty()) return std::nullopt;
  return t;
}

std::string exposure_text(double t) {
  if (t > 0 && t < 1) return "1\u2215" + shortest(std::round(1 / t));
  return shortest(t);
}

const char* orientation_text(long v) {
  static constexpr const char* kTexts[] = {
      "row 0 at top and column 0 at left",     "row 0 at top and column 0 at right",
      "row 0 at bottom and column 0 at right", "row 0 at bottom and column 0 at left",
      "row 0 at left and column 0 at top",     "row 0 at right and column 0 at top",
      "row 0 at right and column 0 at bottom", "row 0 at left and column 0 at bottom"};
  return v >= 1 && v <= 8 ? kTexts[v - 1] : nullptr;
}

const char* color_space_text(long v) { return v == 1 ? "sRGB" : v == 65535 ? "uncalibrated" : nullptr; }

// A described field: its table text, else "[reserved <what> <value>]".
std::optional<std::string> described(const Exiv2::Exifdatum* d, const char* what, const char* (*table)(long)) {
  if (!d || d->count() == 0) return std::nullopt;
  std::string s;
  if (is_integer_type(d)) {
    long v = d->toLong(0);
    if (const char* t = table(v)) s = t;
    else s = "[reserved " + std::string(what) + " " + std::to_string(v) + "]";
  } else {
    s = "[reserved " + std::string(what) + " " + text::lossy(d->value().toString()) + "]";
  }
  auto is_trimmed = [](char32_t c) { return c == '"' || text::is_space(c); };
  std::u32string u = text::decode(s);
  size_t a = 0, b = u.size();
  while (a < b && is_trimmed(u[a])) ++a;
  while (b > a && is_trimmed(u[b - 1])) --b;
  if (a == b) return std::nullopt;
  return text::encode(std::u32string_view(u).substr(a, b - a));
}

// Degrees from up to three RATIONAL components, negated for the southern or western reference.
std::optional<double> coordinate(const Exiv2::Exifdatum* value, const Exiv2::Exifdatum* ref, char negative) {
  if (!value || value->typeId() != Exiv2::unsignedRational) return std::nullopt;
  double deg = 0;
  const double scale[] = {1, 60, 3600};
  for (long i = 0; i < std::min(value->count(), 3L); ++i) deg += *number(value, i) / scale[i];
  auto r = first_string(ref);
  if (r && !r->empty() && (*r)[0] == negative) deg = -deg;
  return deg;
}

// An EXIF date-time "YYYY:MM:DD HH:MM:SS" with its sub-second field, as local wall-clock time.
std::optional<Instant> exif_time(const Exiv2::Exifdatum* date, const Exiv2::Exifdatum* sub) {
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

std::optional<Instant> taken(const Fields& f) {
  if (auto t = exif_time(f[Original], f[SubOriginal])) return t;
  return exif_time(f[Digitized], f[SubDigitized]);
}

void fill(const Fields& f, Map& m) {
  static constexpr std::pair<Field, std::string_view> kTexts[] = {
      {Make, "make"}, {Model, "model"}, {Lens, "lens"}, {Owner, "owner"}};
  for (auto [field, key] : kTexts)
    if (auto s = text_of(f[field])) m.set(key, Val{*s});
  static constexpr std::pair<Field, std::string_view> kNumbers[] = {
      {Iso, "iso"}, {FNumber, "fnumber"}, {Focal, "focal"}, {Dpi, "dpi"}};
  for (auto [field, key] : kNumbers)
    if (auto n = number(f[field])) m.set(key, Val{*n});

  auto width = number(f[PixelX]);
  if (!width) width = number(f[ImageWidth]);
  auto height = number(f[PixelY]);
  if (!height) height = number(f[ImageLength]);
  if (width && height) {
    m.set("width", Val{*width});
    m.set("height", Val{*height});
  }

  if (auto t = number(f[Exposure])) m.set("exposure", Val{exposure_text(*t)});
  if (auto n = number(f[Flash])) {
    double v = std::trunc(*n);
    uint32_t bits = !(v > 0) ? 0 : v >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(v);
    m.set("flash", Val{std::string(bits & 1 ? "flash" : "no flash")});
  }
  if (auto s = described(f[Orientation], "orientation", orientation_text)) m.set("orientation", Val{*s});
  if (auto s = described(f[ColorSpace], "color space", color_space_text)) m.set("colorspace", Val{*s});

  if (auto d = coordinate(f[Lat], f[LatRef], 'S')) m.set("lat", Val{*d});
  if (auto d = coordinate(f[Lon], f[LonRef], 'W')) m.set("lon", Val{*d});
  if (auto a = number(f[Alt])) {
    const Exiv2::Exifdatum* ref = f[AltRef];
    bool below = ref && is_integer_type(ref) && ref->count() > 0 && ref->toLong(0) == 1;
    m.set("alt", Val{below ? -*a : *a});
  }
  if (auto t = taken(f)) m.set("taken", Val{*t});
}

}  // namespace

void exif_plugin::exif(const Source& s, Map& m) {
  try {
    auto img = open_image(s);
    if (!img) return;
    fill(find_fields(img->exifData()), m);
  } catch (...) {
    // A broken file contributes nothing; Exiv2 reports that by throwing.
  }
}

std::optional<Instant> exif_plugin::date_taken(const fs::path& p) {
  try {
    auto s = open_source(p);
    if (!s) return std::nullopt;
    auto img = open_image(*s);
    if (!img) return std::nullopt;
    return taken(find_fields(img->exifData()));
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace vorl::meta
