// Camera tokens and the capture time from EXIF, read with Exiv2 (JPEG, TIFF and raw files, PNG,
// WebP, and HEIF/AVIF/CR3 through its BMFF support). Only the primary image's fields are used.
#include <exiv2/exiv2.hpp>
#include <exiv2/webpimage.hpp>

#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "base/time.h"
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

// Exiv2 decodes a file's XMP packet with the XMP toolkit, whose state is the whole process's: read
// side by side on several threads, photos with XMP packets lost their metadata now and then (their
// capture time missing in 2 runs of 8 over a corpus of real files), even with only those read one
// at a time. So a file that may hold a packet is read while no other is, and the rest (camera
// photos with maker notes, mostly) side by side. A file may hold one when the bytes read show one
// (or a PNG's compressed one), or when its metadata may lie beyond them: anything but a JPEG whose
// segments end within them.
std::shared_mutex exiv2_reads;

bool segments_end_within(std::string_view h) {
  for (size_t p = 2; h.size() - p >= 4;) {
    if (static_cast<unsigned char>(h[p]) != 0xFF) return false;
    const unsigned marker = static_cast<unsigned char>(h[p + 1]);
    if (marker == 0xDA || marker == 0xD9) return true;
    if (marker == 0xFF) {
      ++p;  // a fill byte
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
      p += 2;
      continue;
    }
    p += 2 + (static_cast<unsigned>(static_cast<unsigned char>(h[p + 2])) << 8 | static_cast<unsigned char>(h[p + 3]));
    if (p > h.size()) return false;
  }
  return false;
}

bool may_hold_xmp(std::string_view bytes, bool whole) {
  for (std::string_view mark : {"xmpmeta", "xapmeta", "xpacket", "com.adobe.xmp"})
    if (bytes.find(mark) != std::string_view::npos) return true;
  return !whole && !(is_jpeg(bytes) && segments_end_within(bytes));
}

// Reads an image's metadata, alone where it may hold XMP.
void read_metadata(Exiv2::Image& img, bool xmp) {
  std::unique_lock alone(exiv2_reads, std::defer_lock);
  std::shared_lock beside(exiv2_reads, std::defer_lock);
  if (xmp) alone.lock();
  else beside.lock();
  img.readMetadata();
}

std::unique_ptr<Exiv2::Image> parse(Exiv2::BasicIo::AutoPtr io, bool xmp) {
  if (!is_still_image(Exiv2::ImageFactory::getType(*io))) return nullptr;
  std::unique_ptr<Exiv2::Image> img(Exiv2::ImageFactory::open(io).release());
  if (!img) return nullptr;
  read_metadata(*img, xmp);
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
  const bool xmp = may_hold_xmp(s.head, s.whole());
  if (s.whole()) return parse(memory(), xmp);
  // A JPEG's metadata segments nearly always lie in its head. Exiv2 throws when one is cut
  // short, and then the file itself is read.
  if (is_jpeg(s.head)) {
    try {
      return parse(memory(), xmp);
    } catch (...) {
    }
  }
  return parse(Exiv2::BasicIo::AutoPtr(new Exiv2::FileIo(s.path)), xmp);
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
    for (size_t i = 0; i < FieldCount; ++i) {
      if (fields[i] || kWanted[i].tag != tag) continue;
      const std::string group = d.groupName();
      if (as ? kWanted[i].ifd != *as || group != "Image" : group != group_name(kWanted[i].ifd)) continue;
      this->data[i] = Datum{&d};
      fields[i] = &this->data[i];
      break;
    }
  }
}

// A TIFF block of EXIF decoded on its own; false for a broken one, which costs only itself.
bool decode(const std::string& tiff, Exiv2::ExifData& into) {
  if (tiff.empty()) return false;
  try {
    Exiv2::ExifParser::decode(into, reinterpret_cast<const Exiv2::byte*>(tiff.data()), static_cast<uint32_t>(tiff.size()));
    return true;
  } catch (...) {
    return false;
  }
}

// A Canon CR3 that Exiv2 cannot read as a whole: its metadata blocks, each a TIFF of its own.
struct CanonRaw {
  std::array<Exiv2::ExifData, 3> data;
  Found found;
  explicit CanonRaw(const Source& s) {
    auto tiffs = canon_raw_tiffs(s);
    static constexpr std::pair<size_t, Ifd> kBlocks[] = {{0, Ifd::Image}, {1, Ifd::Photo}, {3, Ifd::Gps}};
    for (size_t k = 0; k < std::size(kBlocks); ++k)
      if (decode(tiffs[kBlocks[k].first], data[k])) found.add(data[k], kBlocks[k].second);
  }
};

// A date of XMP or IPTC ("2004-06-29T10:45:30+02:00", or a day alone) as local wall-clock time:
// its zone is left aside, as EXIF's offset fields are.
std::optional<Instant> wall_clock(std::string_view s) {
  int v[6] = {};
  static constexpr size_t kStart[] = {0, 5, 8, 11, 14, 17}, kLen[] = {4, 2, 2, 2, 2, 2};
  size_t parts = 0;
  for (; parts < 6; ++parts) {
    const size_t at = kStart[parts];
    if (s.size() < at + kLen[parts]) break;
    if (parts > 0 && s[at - 1] != (parts < 3 ? '-' : parts == 3 ? 'T' : ':') && !(parts == 3 && s[at - 1] == ' ')) break;
    for (size_t j = at; j < at + kLen[parts]; ++j) {
      if (s[j] < '0' || s[j] > '9') return std::nullopt;
      v[parts] = v[parts] * 10 + (s[j] - '0');
    }
  }
  if (parts != 3 && parts < 5) return std::nullopt;  // a day, or a day with at least hours and minutes
  if (!valid_date(v[0], v[1], v[2]) || v[3] > 23 || v[4] > 59 || v[5] > 59) return std::nullopt;
  return from_local(v[0], v[1], v[2], v[3], v[4], v[5], 0);
}

// What EXIF lacks, from the places other writers keep it: the capture date in XMP or IPTC (the
// date it was taken before the date it was digitised, as in EXIF), and the lens that XMP or the
// camera's maker notes name.
void fallbacks(Exiv2::Image& img, Map& m, Tokens tokens) {
  auto xmp = [&img](const char* key) -> std::string {
    auto it = img.xmpData().findKey(Exiv2::XmpKey(key));
    return it == img.xmpData().end() ? std::string() : it->toString();
  };
  if (tokens.any_of(token("taken")) && !m.has("taken")) {
    auto iptc = [&img](const char* key) -> std::string {
      auto it = img.iptcData().findKey(Exiv2::IptcKey(key));
      return it == img.iptcData().end() ? std::string() : it->toString();
    };
    std::string iptc_date = iptc("Iptc.Application2.DateCreated"), iptc_time = iptc("Iptc.Application2.TimeCreated");
    if (!iptc_date.empty() && !iptc_time.empty()) iptc_date += "T" + iptc_time;
    for (const std::string& d : {xmp("Xmp.exif.DateTimeOriginal"), xmp("Xmp.photoshop.DateCreated"), iptc_date,
                                 xmp("Xmp.exif.DateTimeDigitized"), xmp("Xmp.xmp.CreateDate")})
      if (auto t = wall_clock(d)) {
        m.set("taken", Val{*t});
        break;
      }
  }
  if (tokens.any_of(token("lens")) && !m.has("lens")) {
    std::string lens = xmp("Xmp.exifEX.LensModel");
    if (lens.empty()) lens = xmp("Xmp.aux.Lens");
    const Exiv2::ExifData& exif = img.exifData();
    // Only the maker notes' fields: EXIF's own (LensModel of another type) count as absent.
    if (auto it = Exiv2::lensName(exif);
        lens.empty() && it != exif.end() && !it->key().starts_with("Exif.Photo.") && !it->key().starts_with("Exif.Image.")) {
      lens = it->print(&exif);
      // Exiv2's words for a lens it cannot name: "n/a", "Unknown ...", or the number in brackets.
      if (lens == "n/a" || lens.starts_with("Unknown") || lens.starts_with("(")) lens.clear();
    }
    lens = std::string(text::trim(text::lossy(lens)));
    if (!lens.empty()) m.set("lens", Val{lens});
  }
}

// A Panasonic RW2 keeps its camera's EXIF in the JPEG preview it embeds. Exiv2 takes most of it
// but leaves out the fields that describe the preview as well (size, colour space), which the
// photo's own tags do not give: those are taken from the preview, as other readers do.
struct Preview {
  std::vector<Exiv2::byte> bytes;  // which the image reads from
  std::unique_ptr<Exiv2::Image> image;
};

std::optional<Preview> rw2_preview(const Exiv2::Image& img) {
  if (img.imageType() != Exiv2::ImageType::rw2) return std::nullopt;
  const Exiv2::ExifData& exif = img.exifData();
  auto it = exif.findKey(Exiv2::ExifKey("Exif.PanasonicRaw.PreviewImage"));
  if (it == exif.end() || it->size() == 0) return std::nullopt;
  Preview p{std::vector<Exiv2::byte>(it->size()), nullptr};
  it->copy(p.bytes.data(), Exiv2::littleEndian);
  try {
    p.image.reset(Exiv2::ImageFactory::open(p.bytes.data(), static_cast<long>(p.bytes.size())).release());
    if (!p.image) return std::nullopt;
    read_metadata(*p.image, true);
  } catch (...) {
    return std::nullopt;  // a broken preview costs only itself
  }
  return p;
}

// The tokens of an image, by Exiv2, else (a CR3 it cannot read) from the metadata blocks.
void read_image(const Source& s, Map& m, Tokens tokens) {
  try {
    auto img = open_image(s);
    if (img) {
      Found found(img->exifData());
      auto preview = rw2_preview(*img);
      if (preview) found.add(preview->image->exifData());
      // Exiv2 misses the Exif item of some HEIF files (located by an extent offset, without a base).
      Exiv2::ExifData item;
      const bool bmff = img->imageType() == Exiv2::ImageType::bmff;
      if (bmff && img->exifData().empty() && decode(heif_exif(s), item)) found.add(item);
      fill(found.fields, m, tokens);
      fallbacks(*img, m, tokens);
      // HEIF and AVIF keep the primary image's size in its item properties (ispe), which Exiv2 reads.
      if (bmff && !m.has("width") && img->pixelWidth() > 0 && img->pixelHeight() > 0) {
        m.set("width", Val{static_cast<double>(img->pixelWidth())});
        m.set("height", Val{static_cast<double>(img->pixelHeight())});
      }
      return;
    }
  } catch (...) {
    // A broken file contributes nothing; Exiv2 reports that by throwing.
  }
  fill(CanonRaw(s).found.fields, m, tokens);
}

}  // namespace

void exif_plugin::exif(const Source& s, Map& m) { read_image(s, m, kAllTokens); }

std::optional<Instant> exif_plugin::date_taken(const fs::path& p) {
  auto s = open_source(p);
  if (!s) return std::nullopt;
  Map m;
  read_image(*s, m, token("taken"));
  const Val* v = m.find("taken");
  return v ? std::optional(std::get<Instant>(v->v)) : std::nullopt;
}

}  // namespace vorl::meta
