// EXIF fields, capture times and image-header sizes, on images built byte by byte.
#include <gtest/gtest.h>

#include <algorithm>

#include "media.h"
#include "meta/format.h"
#include "meta/readers.h"
#include "testing.h"

namespace vorl::meta {
namespace {

using namespace testing::media;

// An image on disk for as long as the object lives: the directory goes with it, so a test must
// keep the Photo while it uses the path. dir is declared before path because path is built from
// it, and members are initialised in that order.
struct Photo {
  testing::TempDir dir;
  fs::path path;

  explicit Photo(const std::string& bytes, const char* name = "photo.jpg") : path(dir / name) {
    testing::write_file(path, bytes);
  }
  // Reads as the tests need it: EXIF first, then the image header if EXIF gave no width. That
  // order lets the EXIF size win. Despite its name, png_size serves JPEG and GIF here too. A file
  // that cannot be opened gives an empty map.
  Map map() const {
    Map m;
    auto src = open_source(path);
    if (!src) return m;
    exif(*src, m);
    if (!m.has("width")) png_size(*src, m);
    return m;
  }
};

// Nothing comes back both for a token that is absent and for a format that yields no value.
std::optional<std::string> shown(const Map& m, const char* token, const char* format = "") {
  const Val* v = m.find(token);
  if (!v) return std::nullopt;
  return format_value(token, format, *v);
}

TEST(Exif, CameraFields) {
  // The three lists become IFD0, the Exif IFD and the GPS IFD. Latitude is given as 48 degrees, 51
  // minutes and 2424/100 seconds: 48 + 51/60 + 24.24/3600 = 48.856733. The letter "W" makes the
  // longitude negative, and the byte 1 in field 0x0005 does the same for the altitude of 35.
  Photo p(jpeg(tiff(
      {ascii(0x010F, "  Canon  "), ascii(0x0110, "Canon EOS R6"), rational(0x011A, {{300, 1}}), u16(0x0112, 6)},
      {rational(0x829A, {{1, 125}}), rational(0x829D, {{9, 5}}), u16(0x8827, 400), u16(0x9209, 0x19),
       rational(0x920A, {{50, 1}}), u16(0xA001, 65535), u16(0xA002, 6000), u16(0xA003, 4000),
       ascii(0xA430, "Jane Doe"), ascii(0xA434, "RF24-105mm F4 L IS USM")},
      {ascii(0x0001, "N"), rational(0x0002, {{48, 1}, {51, 1}, {2424, 100}}), ascii(0x0003, "W"),
       rational(0x0004, {{2, 1}, {21, 1}, {0, 1}}), u8(0x0005, 1), rational(0x0006, {{35, 1}})})));
  Map m = p.map();
  // The blanks around the stored text are gone.
  EXPECT_EQ(shown(m, "make"), "Canon");
  EXPECT_EQ(shown(m, "model"), "Canon EOS R6");
  EXPECT_EQ(shown(m, "lens"), "RF24-105mm F4 L IS USM");
  EXPECT_EQ(shown(m, "owner"), "Jane Doe");
  EXPECT_EQ(shown(m, "iso"), "400");
  EXPECT_EQ(shown(m, "fnumber", ".2"), "1.80");
  EXPECT_EQ(shown(m, "focal"), "50");
  EXPECT_EQ(shown(m, "dpi"), "300");
  EXPECT_EQ(shown(m, "width"), "6000");  // the EXIF size wins over the 8x6 frame
  EXPECT_EQ(shown(m, "height"), "4000");
  EXPECT_EQ(shown(m, "exposure"), "1\u2215" "125");
  // 0x19 has its lowest bit set.
  EXPECT_EQ(shown(m, "flash"), "flash");
  EXPECT_EQ(shown(m, "orientation"), "row 0 at right and column 0 at top");
  EXPECT_EQ(shown(m, "colorspace"), "uncalibrated");
  EXPECT_EQ(shown(m, "lat", ".6"), "48.856733");
  EXPECT_EQ(shown(m, "lat", "dms"), "48°51′24″N");
  EXPECT_EQ(shown(m, "lon", "dms"), "2°21′00″W");
  EXPECT_EQ(shown(m, "alt"), "-35");
  // None of the fields above is a date, and nothing else, such as the file's own time, stands in
  // for one.
  EXPECT_FALSE(m.has("taken"));
}

// One field at a time: what its type and value make of the token.
TEST(Exif, FieldRules) {
  struct Row {
    std::vector<Field> ifd0, exif, gps;
    const char* token;
    const char* want;  // nullptr: absent
  } rows[] = {
      {{}, {rational(0x829A, {{1, 3}})}, {}, "exposure", "1\u2215" "3"},
      {{}, {rational(0x829A, {{2, 1}})}, {}, "exposure", "2"},
      {{}, {rational(0x829A, {{5, 2}})}, {}, "exposure", "2.5"},
      {{}, {rational(0x829A, {{0, 1}})}, {}, "exposure", "0"},
      {{}, {u16(0x9209, 0x10)}, {}, "flash", "no flash"},
      {{u16(0x0112, 0)}, {}, {}, "orientation", "[reserved orientation 0]"},
      {{s16(0x0112, 6)}, {}, {}, "orientation", "[reserved orientation 6]"},  // not looked up: a signed type
      {{}, {u16(0xA001, 1)}, {}, "colorspace", "sRGB"},
      {{}, {u16(0xA001, 2)}, {}, "colorspace", "[reserved color space 2]"},
      {{ascii_raw(0x010F, "Cam\xE9ra\0")}, {}, {}, "make", "Cam\uFFFDra"},
      {{ascii(0x0110, " ")}, {}, {}, "model", nullptr},
      {{{0x010F, Undefined, 5, "Canon"}}, {}, {}, "make", nullptr},  // text only from ASCII fields
      {{ascii_raw(0x010F, std::string("A\0B\0", 4))}, {}, {}, "make", "A"},  // the first string
      {{}, {s16(0x8827, 400)}, {}, "iso", nullptr},                    // numbers only from unsigned types
      {{}, {{0x8827, Short, 0, ""}}, {}, "iso", nullptr},
      {{}, {srational(0x920A, -3, 2)}, {}, "focal", "-1.5"},
      {{}, {rational(0x829D, {{1, 0}})}, {}, "fnumber", nullptr},  // a zero denominator is no value
      {{}, {}, {rational(0x0006, {{0, 0}})}, "alt", nullptr},
      {{}, {}, {rational(0x0002, {{48, 1}, {51, 0}})}, "lat", nullptr},
      {{}, {{0x829D, Double, 1, std::string(8, '\0')}}, {}, "fnumber", nullptr},
      {{}, {}, {ascii(0x0001, "S"), rational(0x0002, {{33, 1}, {52, 1}, {768, 100}})}, "lat", "-33.8688"},
      {{}, {}, {rational(0x0002, {{10, 1}})}, "lat", "10"},  // no reference: positive
      {{}, {}, {{0x0002, SRational, 1, std::string(8, '\0')}}, "lat", nullptr},  // only RATIONAL
      {{}, {}, {u8(0x0005, 0), rational(0x0006, {{241, 2}})}, "alt", "120.5"},
      {{u32(0x0100, 160), u32(0x0101, 120)}, {}, {}, "width", "160"},  // IFD0 when the Exif IFD has none
      {{u32(0x0100, 160), u32(0x0101, 120)}, {u32(0xA002, 1600), u32(0xA003, 1200)}, {}, "height", "1200"},
      // PixelXDimension alone: the EXIF size is incomplete, so the frame header gives it.
      {{}, {u16(0xA002, 1600)}, {}, "width", "8"},
  };
  for (const auto& r : rows) {
    Photo p(jpeg(tiff(r.ifd0, r.exif, r.gps)));
    Map m = p.map();
    if (r.want) EXPECT_EQ(shown(m, r.token), std::optional<std::string>(r.want)) << r.token << " " << r.want;
    else EXPECT_FALSE(m.has(r.token)) << r.token << " = " << *shown(m, r.token);
  }
}

TEST(Exif, CaptureTime) {
  // EXIF times carry no zone and are read as local time, so the zone has to be fixed. Berlin also
  // has the clock changes used at the end.
  testing::ScopedTz tz("Europe/Berlin");
  // Builds a photo from the two dates and their fractions and gives the capture time as text, or
  // "none". The date in 0x0132 is valid in each photo, so a result of "none" also proves that it
  // is not used as a fallback.
  auto at = [](std::string original, std::string sub, std::string digitized, std::string sub2 = "") {
    std::vector<Field> fields{ascii(0x9003, original), ascii(0x9004, digitized)};
    if (!sub.empty()) fields.push_back(ascii(0x9291, sub));
    if (!sub2.empty()) fields.push_back(ascii(0x9292, sub2));
    // TIFF wants the entries of a directory in ascending order of their tags.
    std::ranges::sort(fields, {}, &Field::tag);
    Photo p(jpeg(tiff({ascii(0x0132, "2020:01:01 00:00:00")}, fields)));
    auto t = date_taken(p.path);
    // Both ways to the capture time, the map and date_taken(), must agree on whether there is one.
    EXPECT_EQ(p.map().has("taken"), t.has_value());
    return t ? format_value("taken", "%F %T%.9f", Val{*t}).value_or("?") : "none";
  };
  // The fraction is read as digits after the point, so "12" is 0.12 s and not 12 of some unit.
  // Colons in formatted times come out as U+A789, a lookalike.
  EXPECT_EQ(at("2026:09:27 14:03:11", "12", ""), "2026-09-27 14\uA78903\uA78911.120000000");
  // A fraction that does not consist of digits from the start is dropped, but the time itself
  // stays valid.
  EXPECT_EQ(at("2026:09:27 14:03:11", "1x", ""), "2026-09-27 14\uA78903\uA78911.000000000");
  EXPECT_EQ(at("2026:09:27 14:03:11", " 5", ""), "2026-09-27 14\uA78903\uA78911.000000000");
  // The offset behind the time is ignored, and digits past the ninth are cut off, not rounded.
  EXPECT_EQ(at("2026:09:27 14:03:11+02:00", "1234567891", ""), "2026-09-27 14\uA78903\uA78911.123456789");
  // A candidate that fails sends the search to DateTimeDigitized with its own fraction.
  EXPECT_EQ(at("0000:00:00 00:00:00", "", "2026:09:28 09:00:00", "5"), "2026-09-28 09\uA78900\uA78900.500000000");
  // 30 February has the right shape but is no date, so the digitized time is used.
  EXPECT_EQ(at("2026:02:30 10:00:00", "", "2026:09:28 09:00:00"), "2026-09-28 09\uA78900\uA78900.000000000");
  // Blank fields fail, and hour 24 is out of range, so neither candidate is left.
  EXPECT_EQ(at("    :  :     :  :  ", "", "2026:09:27 24:00:00"), "none");
  EXPECT_EQ(at("2026-09-27 14:03:11", "", ""), "none");
  EXPECT_EQ(at("2026:09:27 14:03", "", ""), "none");
  // 02:30 does not exist on 29 March 2026 in Berlin; it happens twice on 25 October.
  EXPECT_EQ(at("2026:03:29 02:30:00", "", "2026:03:08 02:30:00"), "2026-03-08 02\uA78930\uA78900.000000000");
  // Of the two instants with this local time the earlier is taken. The later one, in winter time,
  // would be 3600 seconds more.
  Photo repeated(jpeg(tiff({}, {ascii(0x9003, "2026:10:25 02:30:00")})));
  auto twice = date_taken(repeated.path);
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->secs, 1792888200);  // 00:30 UTC, still summer time
}

TEST(Exif, ImageHeaderSizes) {
  auto size = [](const std::string& bytes, const char* name = "x.jpg") {
    Photo p(bytes, name);
    Map m = p.map();
    return shown(m, "width").value_or("-") + "x" + shown(m, "height").value_or("-");
  };
  EXPECT_EQ(size(png(33, 17), "a.png"), "33x17");
  EXPECT_EQ(size(png(40, 30, tiff({}, {u16(0xA002, 4000), u16(0xA003, 3000)})), "a.png"), "4000x3000");
  EXPECT_EQ(size(gif(5, 3), "a.gif"), "5x3");
  EXPECT_EQ(size(gif(5, 3).substr(0, 20), "a.gif"), "-x-");
  EXPECT_EQ(size(jpeg("", 97, 61, 0xC0, 16)), "97x61");
  EXPECT_EQ(size(jpeg("", 97, 61, 0xC2, 16)), "97x61");         // progressive
  EXPECT_EQ(size(jpeg("", 97, 61, 0xC0, 1000000)), "97x61");    // start of frame within the first MiB
  EXPECT_EQ(size(jpeg("", 97, 61, 0xC0, 1100000)), "-x-");      // and beyond it
  EXPECT_EQ(size(jpeg("", 0, 61, 0xC0, 16)), "-x-");
  EXPECT_EQ(size(jpeg("", 97, 61)), "-x-");  // 23 bytes: too short for the header
  // Huffman tables (C4) and arithmetic coding conditions (CC) are no frames.
  std::string tables = "\xFF\xD8\xFF\xC4" + std::string("\x00\x04", 2) + "ab\xFF\xCC" + std::string("\x00\x04", 2) + "cd";
  EXPECT_EQ(size(tables + jpeg("", 12, 34).substr(2)), "12x34");
  EXPECT_EQ(size("not an image at all, not at all"), "-x-");
  // BigTIFF: 64-bit counts and offsets; ImageWidth as SHORT, ImageLength as LONG8.
  auto le64 = [](uint64_t v) { return le32(uint32_t(v)) + le32(uint32_t(v >> 32)); };
  std::string bigtiff = "II" + le16(43) + le16(8) + le16(0) + le64(16) + le64(2) + le16(0x100) + le16(3) + le64(1) +
                        le64(640) + le16(0x101) + le16(16) + le64(1) + le64(480) + le64(0);
  EXPECT_EQ(size(bigtiff, "a.btf"), "640x480");
  EXPECT_EQ(size(bigtiff.substr(0, 40), "a.btf"), "-x-");
  // HEIF without EXIF: the size of the primary item's image (ispe).
  auto full = [](const std::string& type, const std::string& payload) { return box(type, std::string(4, '\0') + payload); };
  std::string meta = full("hdlr", std::string(4, '\0') + "pict" + std::string(13, '\0')) + full("pitm", be16(1)) +
                     full("iinf", be16(1) + box("infe", "\x02" + std::string(3, '\0') + be16(1) + be16(0) + "hvc1" +
                                                            std::string(1, '\0'))) +
                     box("iprp", box("ipco", full("ispe", be32(640) + be32(426))) +
                                     full("ipma", be32(1) + be16(1) + "\x01\x81"));
  EXPECT_EQ(size(box("ftyp", "heic" + std::string(4, '\0') + "mif1heic") + full("meta", meta) +
                     box("mdat", std::string(16, '\0')), "a.heic"),
            "640x426");
}

// Metadata segments that start, or end, past the first bytes read ahead.
TEST(Exif, LargeFiles) {
  std::string exif = tiff({ascii(0x010F, "Canon")}, {u16(0xA002, 600), u16(0xA003, 400)});
  // A comment segment counts its two length bytes: 0xFDEA is 65002, for 65000 letters.
  std::string comment = "\xFF\xFE" + std::string("\xFD\xEA", 2) + std::string(65000, 'c');
  // Each comment takes 65004 bytes with its marker, so the EXIF segment starts 130010 bytes into
  // the file. In the other image EXIF comes first and 200000 bytes of filler follow it.
  std::string late = "\xFF\xD8" + comment + comment + jpeg(exif).substr(2);
  std::string early = jpeg(exif, 8, 6, 0xC0, 200000);
  for (const std::string& bytes : {late, early}) {
    Photo p(bytes);
    Map m = p.map();
    EXPECT_EQ(shown(m, "make"), "Canon");
    EXPECT_EQ(shown(m, "width"), "600");
  }
}

TEST(Exif, NeverFailsOnBrokenFiles) {
  std::string good = jpeg(tiff({ascii(0x010F, "Canon")}, {ascii(0x9003, "2026:09:27 14:03:11")}));
  // Covers each length from the empty file to one byte short. The results do not matter, as long
  // as both calls return.
  for (size_t len = 0; len < good.size(); ++len) {
    Photo p(good.substr(0, len));
    (void)p.map();
    (void)date_taken(p.path);
  }
  // A file that cannot be opened is no error, just a photo without a time.
  EXPECT_EQ(date_taken("/no/such/file.jpg"), std::nullopt);
}

// Where EXIF has no capture date or lens, XMP's are taken, as wall-clock time (the zone left aside,
// as EXIF's offsets are); EXIF's own stay first.
TEST(Exif, XmpFallbacks) {
  testing::ScopedTz utc("UTC");
  auto with_xmp = [](const std::string& exif, const std::string& attrs) {
    const std::string xmp = "http://ns.adobe.com/xap/1.0/" + std::string(1, '\0') +
                            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                            "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
                            "xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" xmlns:exifEX=\"http://cipa.jp/exif/1.0/\" " +
                            attrs + "/></rdf:RDF></x:xmpmeta>";
    std::string j = jpeg(exif);
    return j.substr(0, 2) + "\xFF\xE1" + be16(uint16_t(xmp.size() + 2)) + xmp + j.substr(2);
  };
  const std::string attrs = "xmp:CreateDate=\"2013-09-23T10:09:46+02:00\" exifEX:LensModel=\"XF35mmF1.4 R\"";
  Photo xmp_only(with_xmp("", attrs));
  Map m = xmp_only.map();
  EXPECT_EQ(shown(m, "taken", "%F %T"), "2013-09-23 10꞉09꞉46");
  EXPECT_EQ(shown(m, "lens"), "XF35mmF1.4 R");
  EXPECT_EQ(date_taken(xmp_only.path), std::get<Instant>(m.find("taken")->v));
  // The day the photo was taken, without a time, before the date of its digitising.
  Photo day(with_xmp("", "photoshop:DateCreated=\"2002-06-20\" xmp:CreateDate=\"2002-07-13T15:58:28Z\""));
  EXPECT_EQ(shown(day.map(), "taken", "%F %T"), "2002-06-20 00꞉00꞉00");
  Photo both(with_xmp(tiff({}, {ascii(0x9003, "2020:01:02 03:04:05"), ascii(0xA434, "RF50mm")}), attrs));
  m = both.map();
  EXPECT_EQ(shown(m, "taken", "%F %T"), "2020-01-02 03꞉04꞉05");
  EXPECT_EQ(shown(m, "lens"), "RF50mm");
}

// HEIF: the Exif item found by the item information and located by the item locations, where
// Exiv2 misses it (an extent offset without a base offset, as some writers store it).
TEST(Exif, HeifExifItem) {
  auto full = [](const std::string& type, const std::string& payload, char flags = 0) {
    return box(type, std::string(3, '\0') + flags + payload);
  };
  auto infe = [&](uint16_t id, const std::string& type, char flags) {
    return box("infe", "\x02" + std::string(2, '\0') + flags + be16(id) + be16(0) + type + std::string(1, '\0'));
  };
  // The item's TIFF block behind "Exif\0\0", as the offset that leads it says.
  const std::string item = be32(6) + std::string("Exif\0\0", 6) + tiff({u16(0x0112, 6), rational(0x011A, {{72, 1}})});
  const std::string ftyp = box("ftyp", "heic" + std::string(4, '\0') + "mif1heic");
  auto file = [&](uint32_t at) {
    // The image's item first, then the Exif item.
    std::string iloc = full("iloc", std::string("\x44\x40", 2) + be16(2) + be16(1) + be16(0) + be32(0) + be16(1) + be32(0) +
                                        be32(100) + be16(2) + be16(0) + be32(0) + be16(1) + be32(at) +
                                        be32(uint32_t(item.size())));
    std::string meta = full("hdlr", std::string(4, '\0') + "pict" + std::string(13, '\0')) + full("pitm", be16(1)) +
                       full("iinf", be16(2) + infe(1, "hvc1", 0) + infe(2, "Exif", 1)) + iloc;
    return ftyp + full("meta", meta) + box("mdat", item + std::string(100, '\0'));
  };
  const uint32_t at = uint32_t(file(0).size() - item.size() - 100);
  Photo p(file(at), "a.heic");
  Map m = p.map();
  EXPECT_EQ(shown(m, "orientation"), "row 0 at right and column 0 at top");
  EXPECT_EQ(shown(m, "dpi"), "72");
}

// A Canon CR3 keeps its metadata in TIFF blocks of its own, the Exif IFD's fields in the IFD0 of
// the second; read even where Exiv2 gives up on the file (a cut or odd movie box).
TEST(Exif, CanonRawMetadataBlocks) {
  testing::ScopedTz utc("UTC");
  const std::string canon("\x85\xC0\xB6\x87\x82\x0F\x11\xE0\x81\x11\xF4\xCE\x46\x2B\x6A\x48", 16);
  const std::string blocks = box("CMT1", tiff({ascii(0x010F, "Canon"), ascii(0x0110, "Canon EOS M50")})) +
                             box("CMT2", tiff({u16(0x8827, 12800), ascii(0x9003, "2018:02:21 12:08:56"),
                                               u16(0xA002, 6000), u16(0xA003, 4000), ascii(0xA434, "EF-M15-45mm")}));
  const std::string ftyp = box("ftyp", "crx " + std::string(4, '\0') + "crx isom");
  for (const std::string& rest : {std::string(), box("mdat", std::string(5, 'x')).substr(0, 10)}) {
    Photo p(ftyp + box("moov", box("uuid", canon + blocks)) + rest, "IMG_0001.CR3");
    Map m = p.map();
    EXPECT_EQ(shown(m, "make"), "Canon");
    EXPECT_EQ(shown(m, "model"), "Canon EOS M50");
    EXPECT_EQ(shown(m, "lens"), "EF-M15-45mm");
    EXPECT_EQ(shown(m, "iso"), "12800");
    EXPECT_EQ(shown(m, "width"), "6000");
    EXPECT_EQ(shown(m, "taken", "%F %T"), "2018-02-21 12꞉08꞉56");
    EXPECT_EQ(date_taken(p.path), std::get<Instant>(m.find("taken")->v));
  }
}

}  // namespace
}  // namespace vorl::meta
