// Camera tokens and the capture time from EXIF, read with Exiv2 (JPEG, TIFF and raw files, PNG,
// WebP, and HEIF/AVIF/CR3 through its BMFF support). Only the primary image's fields are used.
#include <exiv2/exiv2.hpp>
#include <exiv2/webpimage.hpp>

#include <array>
#include <cmath>
#include <memory>
#include <mutex>

#include "base/text.h"
#include "meta/exif_fields.h"
#include "meta/exif_plugin.h"
#include "meta/format.h"
#include "meta/readers.h"
#include "meta/sniff.h"
#include "platform/fs.h"

namespace vorl::meta {

namespace {

using namespace exif_fields;

// An Exiv2 field through the accessor that exif_fields expects.
struct Datum {
  const Exiv2::Exifdatum* d;
  int type() const { return d->typeId(); }
  long count() const { return d->count(); }
  long integer(long n) const { return d->toLong(n); }
  std::pair<double, double> rational(long n) const {
    if (auto* r = dynamic_cast<const Exiv2::URationalValue*>(&d->value()))
      return {static_cast<double>(r->value_.at(n).first), static_cast<double>(r->value_.at(n).second)};
    auto& r = dynamic_cast<const Exiv2::RationalValue&>(d->value());
    return {static_cast<double>(r.value_.at(n).first), static_cast<double>(r.value_.at(n).second)};
  }
  // The stored bytes directly: toString goes through a string stream, which costs more than
  // parsing the rest of a small photo's EXIF.
  std::string ascii() const {
    auto* s = dynamic_cast<const Exiv2::StringValueBase*>(&d->value());
    return s ? s->value_ : d->value().toString();
  }
  std::string shown() const { return d->value().toString(); }
};

// Exiv2's name of each IFD: Image is IFD0, Photo the Exif IFD.
const char* group_name(Ifd ifd) { return ifd == Ifd::Image ? "Image" : ifd == Ifd::Photo ? "Photo" : "GPSInfo"; }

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
  return parse(Exiv2::BasicIo::AutoPtr(new Exiv2::FileIo(s.path)));
}

// The fields found, with the data they point into.
struct Found {
  std::array<Datum, FieldCount> data{};
  Fields<Datum> fields{};
  Found() = default;
  explicit Found(const Exiv2::ExifData& data) { add(data); }
  Found(const Found&) = delete;
  // The fields of `data`; with `as`, those of a block whose IFD0 holds that IFD's fields.
  void add(const Exiv2::ExifData& data, std::optional<Ifd> as = std::nullopt);
};

void Found::add(const Exiv2::ExifData& data, std::optional<Ifd> as) {
  for (const auto& d : data) {
    const uint16_t tag = d.tag();
    const std::string group = d.groupName();
    for (size_t i = 0; i < FieldCount; ++i) {
      if (fields[i] || kWanted[i].tag != tag) continue;
      if (as ? kWanted[i].ifd != *as || group != "Image" : group != group_name(kWanted[i].ifd)) continue;
      this->data[i] = Datum{&d};
      fields[i] = &this->data[i];
      break;
    }
  }
}

// A Canon CR3 that Exiv2 cannot read as a whole: its metadata blocks, each a TIFF of its own.
struct CanonRaw {
  std::array<Exiv2::ExifData, 3> data;
  Found found;
  explicit CanonRaw(const Source& s) {
    auto tiffs = canon_raw_tiffs(s);
    static constexpr std::pair<size_t, Ifd> kBlocks[] = {{0, Ifd::Image}, {1, Ifd::Photo}, {3, Ifd::Gps}};
    for (size_t k = 0; k < std::size(kBlocks); ++k) {
      const std::string& t = tiffs[kBlocks[k].first];
      if (t.empty()) continue;
      try {
        Exiv2::ExifParser::decode(data[k], reinterpret_cast<const Exiv2::byte*>(t.data()), static_cast<uint32_t>(t.size()));
      } catch (...) {
        continue;  // a broken block costs only itself
      }
      found.add(data[k], kBlocks[k].second);
    }
  }
};

}  // namespace

void exif_plugin::exif(const Source& s, Map& m) {
  try {
    auto img = open_image(s);
    if (img) return fill(Found(img->exifData()).fields, m);
  } catch (...) {
    // A broken file contributes nothing; Exiv2 reports that by throwing.
  }
  fill(CanonRaw(s).found.fields, m);
}

std::optional<Instant> exif_plugin::date_taken(const fs::path& p) {
  auto s = open_source(p);
  if (!s) return std::nullopt;
  try {
    auto img = open_image(*s);
    if (img) return taken(Found(img->exifData()).fields);
  } catch (...) {
  }
  return taken(CanonRaw(*s).found.fields);
}

}  // namespace vorl::meta
