// The size of a HEIF photo's primary image, as its item properties give it, over the size its EXIF
// claims; on files built box by box.
#include <gtest/gtest.h>

#include "media.h"
#include "meta/format.h"
#include "meta/read.h"
#include "meta/readers.h"
#include "testing.h"

namespace vorl::meta {
namespace {

using namespace testing::media;

std::string full(const std::string& type, const std::string& payload, uint8_t version = 0, uint8_t flags = 0) {
  return box(type, std::string{char(version), 0, 0, char(flags)} + payload);
}
std::string ispe(uint32_t w, uint32_t h) { return full("ispe", be32(w) + be32(h)); }
std::string irot(int quarter_turns) { return box("irot", std::string(1, char(quarter_turns))); }
std::string clap(uint32_t wn, uint32_t wd, uint32_t hn, uint32_t hd) {
  return box("clap", be32(wn) + be32(wd) + be32(hn) + be32(hd) + be32(0) + be32(1) + be32(0) + be32(1));
}

// The layouts of pitm and ipma: 16-bit item numbers and 7-bit property indexes, or 32-bit items
// and 15-bit indexes marked essential.
enum class Form { Narrow, Wide };

struct Association {
  uint32_t item;
  std::vector<uint16_t> properties;
};

// A HEIF file whose primary item (of `type`) has the properties `ipco` lists as `ipma` associates
// them, and whose Exif item says the camera's 4032 x 3024.
std::string heif(uint32_t primary, const char* type, const std::string& ipco, const std::vector<Association>& ipma,
                 Form form = Form::Narrow) {
  const bool wide = form == Form::Wide;
  std::string entries = be32(uint32_t(ipma.size()));
  for (const auto& a : ipma) {
    entries += wide ? be32(a.item) : be16(uint16_t(a.item));
    entries += char(a.properties.size());
    for (uint16_t p : a.properties) entries += wide ? be16(uint16_t(0x8000 | p)) : std::string(1, char(p));
  }
  const std::string item = be32(6) + std::string("Exif\0\0", 6) + tiff({}, {u16(0xA002, 4032), u16(0xA003, 3024)});
  auto infe = [](uint16_t id, const std::string& t) {
    return full("infe", be16(id) + be16(0) + t + std::string(1, '\0'), 2);
  };
  auto file = [&](uint32_t at) {
    const std::string meta =
        full("hdlr", std::string(4, '\0') + "pict" + std::string(13, '\0')) +
        (wide ? full("pitm", be32(primary), 1) : full("pitm", be16(uint16_t(primary)))) +
        full("iinf", be16(2) + infe(uint16_t(primary), type) + infe(9, "Exif")) +
        full("iloc", std::string("\x44\x00", 2) + be16(1) + be16(9) + be16(0) + be16(1) + be32(at) + be32(uint32_t(item.size()))) +
        box("iprp", box("ipco", ipco) + full("ipma", entries, wide ? 1 : 0, wide ? 1 : 0));
    return box("ftyp", "heic" + std::string(4, '\0') + "mif1heic") + full("meta", meta) + box("mdat", item);
  };
  return file(uint32_t(file(0).size() - item.size()));
}

std::string size_of(const std::string& bytes) {
  testing::TempDir dir;
  testing::write_file(dir / "a.heic", bytes);
  Map m = read(dir / "a.heic");
  auto shown = [&m](const char* token) {
    const Val* v = m.find(token);
    return v ? format_value(token, "", *v).value_or("?") : "-";
  };
  return shown("width") + "x" + shown("height");
}

TEST(HeifSize, PrimaryImageAsShown) {
  struct Row {
    const char* what;
    std::string file;
    const char* size;
  } rows[] = {
      {"ispe alone", heif(1, "hvc1", ispe(640, 426), {{1, {1}}}), "640x426"},
      {"turned by 90 degrees", heif(1, "hvc1", ispe(400, 300) + irot(1), {{1, {1, 2}}}), "300x400"},
      {"turned by 270 degrees", heif(1, "hvc1", ispe(400, 300) + irot(3), {{1, {1, 2}}}), "300x400"},
      {"turned by 180 degrees", heif(1, "hvc1", ispe(400, 300) + irot(2), {{1, {1, 2}}}), "400x300"},
      {"rotation associated before the size", heif(1, "hvc1", irot(1) + ispe(640, 480), {{1, {1, 2}}}), "480x640"},
      {"clean aperture", heif(1, "hvc1", ispe(320, 240) + clap(300, 1, 200, 1), {{1, {1, 2}}}), "300x200"},
      {"clean aperture rounded", heif(1, "hvc1", ispe(320, 240) + clap(601, 2, 399, 2), {{1, {1, 2}}}), "301x200"},
      {"aperture wider than the picture", heif(1, "hvc1", ispe(320, 240) + clap(1000, 1, 100, 1), {{1, {1, 2}}}), "320x100"},
      {"cut, then turned", heif(1, "hvc1", ispe(320, 240) + clap(200, 1, 100, 1) + irot(1), {{1, {1, 2, 3}}}), "100x200"},
      {"turned, then cut", heif(1, "hvc1", ispe(320, 240) + irot(1) + clap(200, 1, 100, 1), {{1, {1, 2, 3}}}), "200x100"},
      // The grid's own size, not its tiles'.
      {"grid", heif(3, "grid", ispe(512, 384) + ispe(1024, 768) + irot(0), {{1, {1}}, {2, {1}}, {3, {2, 3}}}), "1024x768"},
      {"wide forms", heif(70000, "hvc1", ispe(400, 300) + irot(1), {{70000, {1, 2}}}, Form::Wide), "300x400"},
      // What cannot be the primary image's size leaves EXIF's.
      {"index beyond the properties", heif(1, "hvc1", ispe(640, 426), {{1, {2}}}), "4032x3024"},
      {"no size of its own", heif(1, "hvc1", irot(1), {{2, {1}}, {1, {1}}}), "4032x3024"},
      {"size of zero", heif(1, "hvc1", ispe(0, 426), {{1, {1}}}), "4032x3024"},
  };
  for (const auto& r : rows) EXPECT_EQ(size_of(r.file), r.size) << r.what;
  // Every cut of a file gives its whole size, or none.
  testing::TempDir dir;
  const std::string wide = rows[11].file;
  for (size_t len = 0; len < wide.size(); ++len) {
    testing::write_file(dir / "cut.heic", wide.substr(0, len));
    Map m;
    auto src = open_source(dir / "cut.heic");
    ASSERT_TRUE(src);
    if (heif_size(*src, m)) EXPECT_EQ(format_value("width", "", *m.find("width")), "300") << len;
  }
}

}  // namespace
}  // namespace vorl::meta
