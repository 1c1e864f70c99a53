// The small JPEG EXIF reader against Exiv2: on every JPEG it accepts, it must find exactly what
// Exiv2 finds, on real files and on damaged copies of them.
#include <gtest/gtest.h>

#include <random>

#include "media.h"
#include "meta/exif_plugin.h"
#include "meta/readers.h"
#include "meta/sniff.h"
#include "platform/plugin.h"
#include "differential.h"
#include "testing.h"

namespace vorl::meta {
namespace {

using namespace testing::media;

fs::path corpus() { return testing::corpus_root(); }
Source in_memory(std::string bytes) { return testing::in_memory(std::move(bytes), "in-memory.jpg"); }

// Whether the small reader declined, or found what Exiv2 finds; `read` tells which.
::testing::AssertionResult agrees(const std::string& bytes, bool* read = nullptr) {
  // Looked up once and kept, since the mutation loops call this thousands of times. Without the
  // plugin every call fails, so a missing Exiv2 cannot pass for agreement.
  static const auto* exiv2 = platform::plugin_table<ExifPlugin>("exif");
  if (!exiv2) return ::testing::AssertionFailure() << "no Exiv2 plugin";
  Source s = in_memory(bytes);
  Map fast, slow;
  const bool ours = jpeg_exif(s, fast);
  // Set before the early return, because declining counts as success: only this flag tells a
  // caller that a comparison took place.
  if (read) *read = ours;
  if (!ours) return ::testing::AssertionSuccess();
  exiv2->exif(s, slow);
  return testing::same_map(fast, slow, "Exiv2");
}

// Damaged copies: a few bytes of the first `span` changed, deterministically. Returns how many the
// small reader read.
int mutants(const std::string& bytes, size_t span, int count, uint32_t seed, const std::string& what) {
  // One generator runs through the whole loop, so mutant i depends on the draws before it. To
  // reproduce a failure, replay the loop from the same seed up to i.
  std::mt19937 rng(seed);
  int read = 0;
  for (int i = 0; i < count; ++i) {
    std::string b = testing::damaged(bytes, span, rng);
    bool ours = false;
    EXPECT_TRUE(agrees(b, &ours)) << what << ", mutant " << i;
    read += ours;
  }
  return read;
}

// Tags ascend within each of the three lists, which the small reader insists on. The values
// exercise conversions: padded text, 9/5 for an aperture of 1.8, and a latitude of 48 degrees, 51
// minutes and 2424/100 = 24.24 seconds.
std::string camera_photo() {
  return jpeg(tiff(
      {ascii(0x010F, "  Canon  "), ascii(0x0110, "Canon EOS R6"), u16(0x0112, 6), rational(0x011A, {{300, 1}})},
      {rational(0x829A, {{1, 125}}), rational(0x829D, {{9, 5}}), u16(0x8827, 400),
       ascii(0x9003, "2023:07:14 18:30:05"), ascii(0x9004, "2023:07:14 18:30:06"), u16(0x9209, 0x19),
       rational(0x920A, {{50, 1}}), ascii(0x9291, "25"), u16(0xA001, 65535), u16(0xA002, 6000),
       u16(0xA003, 4000), ascii(0xA430, "Jane Doe"), ascii(0xA434, "RF24-105mm F4 L IS USM")},
      {ascii(0x0001, "S"), rational(0x0002, {{48, 1}, {51, 1}, {2424, 100}}), ascii(0x0003, "W"),
       rational(0x0004, {{2, 1}, {21, 1}, {0, 1}}), u8(0x0005, 1), rational(0x0006, {{35, 1}})}));
}

TEST(JpegExif, ReadsPlainPhotosWithoutExiv2) {
  for (const std::string& bytes : {camera_photo(), jpeg(tiff({ascii(0x010F, "Nikon")})), jpeg("")}) {
    Map m;
    Source s = in_memory(bytes);
    // Asserted separately because agrees() also succeeds when the reader declines. The last input
    // has no EXIF segment at all, and that too must be accepted.
    EXPECT_TRUE(jpeg_exif(s, m));
    EXPECT_TRUE(agrees(bytes));
  }
}

TEST(JpegExif, DeclinesWhatExiv2ReadsItsOwnWay) {
  const std::string photo = camera_photo();
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The XMP case gives its literal a length of 32 to keep the NULs: 2 length bytes, 28 of
  // identifier and 2 NULs, matching the 0x0020 stored. photo.substr(2) drops the second SOI.
  const Case cases[] = {
      {"maker note", jpeg(tiff({ascii(0x010F, "Canon")}, {ascii_raw(0x927C, std::string(16, 'x'))}))},
      {"tags out of order", jpeg(tiff({ascii(0x0110, "R6"), ascii(0x010F, "Canon")}))},
      {"orientation as text", jpeg(tiff({ascii(0x0112, "up")}))},
      {"value beyond the segment", jpeg(tiff({ascii(0x010F, "Canon")}) .substr(0, 20))},
      {"XMP segment", "\xFF\xD8\xFF\xE1" + std::string("\x00\x20http://ns.adobe.com/xap/1.0/\0\0", 32) + photo.substr(2)},
      {"not a JPEG", photo.substr(1)},
  };
  for (const auto& c : cases) {
    Map m;
    Source s = in_memory(c.bytes);
    EXPECT_FALSE(jpeg_exif(s, m)) << c.what;
    // Declining must leave the map empty even when a good field came first, as the make does ahead
    // of the maker note.
    EXPECT_TRUE(m.items.empty()) << c.what;
  }
}

// After a marker that Exiv2 reads without a length (JPEG-LS, FFDC, FFDF, FFF0-FFFD, ...), the next
// two bytes are no length: taking them as one would skip the first Exif segment and read the second.
TEST(JpegExif, MarkersWithoutLengthAreReadAsExiv2ReadsThem) {
  auto app1 = [](const std::string& make) {
    std::string t = "Exif" + std::string(2, '\0') + tiff({ascii(0x010F, make)});
    return "\xFF\xE1" + be16(uint16_t(t.size() + 2)) + t;
  };
  for (unsigned marker : {0xF7u, 0xF8u, 0xDCu, 0xDFu, 0xF0u, 0xFDu}) {
    const std::string bytes = "\xFF\xD8\xFF" + std::string(1, char(marker)) + be16(uint16_t(app1("A").size() + 2)) +
                              app1("A") + app1("B") + "\xFF\xD9";
    EXPECT_TRUE(agrees(bytes)) << std::hex << marker;
    Map m;
    Source s = in_memory(bytes);
    if (jpeg_exif(s, m)) {
      EXPECT_EQ(std::get<std::string>(m.find("make")->v), "A") << std::hex << marker;
    }
  }
}

TEST(JpegExif, AgreesWithExiv2OnDamagedCopies) {
  // Most damage leaves a file the small reader still reads, so the comparison is not idle.
  EXPECT_GT(mutants(camera_photo(), 4096, 3000, 1, "camera photo"), 1000);
  EXPECT_GT(mutants(jpeg(tiff({ascii(0x010F, "Nikon"), u16(0x0112, 1)}, {ascii(0x9003, "2020:01:02 03:04:05")})),
                    4096, 1000, 2, "small photo"),
            200);
}

TEST(JpegExif, AgreesWithExiv2OnRealFiles) {
  fs::path root = corpus();
  if (!fs::exists(root)) GTEST_SKIP() << "no corpus at " << root;
  uint32_t seed = 0;
  for (auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::string bytes = testing::read_file(e.path());
    // Chosen by content, not by extension.
    if (!is_jpeg(bytes)) continue;
    // The min matters: resize() would pad a shorter file with NULs.
    bytes.resize(std::min(bytes.size(), Source::kHead));
    EXPECT_TRUE(agrees(bytes)) << e.path();
    (void)mutants(bytes, 2048, 100, ++seed, e.path().string());
  }
}

}  // namespace
}  // namespace vorl::meta
