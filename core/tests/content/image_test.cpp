#include "content/image_header.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "content/describe.h"
#include "content/image.h"
#include "content/pdf_text.h"
#include "testing.h"

namespace vorl::content {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

TEST(ImageHeader, SizesOfEachFormat) {
  struct Case {
    std::string bytes;
    std::optional<ImageFormat> format;
    uint64_t w = 0, h = 0;
  };
  std::string sof = "\xFF\xC2\x00\x11\x08\x01\x2C\x02\x58\x03"s;  // progressive, 600 x 300
  std::string app1 = "\xFF\xE1\x00\x06" "Exif"s;
  const Case cases[] = {
      {"\xFF\xD8"s + app1 + "\xFF\xFF" + sof + "\xFF\xDA\x00\x02\xFF\xD9"s, ImageFormat::Jpeg, 600, 300},
      {"\xFF\xD8"s + "\xFF\xC4\x00\x02"s + sof, ImageFormat::Jpeg, 600, 300},  // DHT is no frame
      {"\xFF\xD8"s + "\xFF\xDA\x00\x02"s + sof, std::nullopt},                 // scan before frame
      {"\xFF\xD8\xFF\xE0\x00"s, std::nullopt},
      {"\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x07\x80\0\0\x04\x38"s, ImageFormat::Png, 1920, 1080},
      {"\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x07\x80"s, std::nullopt},
      {"RIFF\0\0\0\0WEBPVP8 \0\0\0\0\0\0\0\x9d\x01\x2a\x80\x02\xe0\x01"s, ImageFormat::Webp, 640, 480},
      {"RIFF\0\0\0\0WEBPVP8L\0\0\0\0\x2f\x3f\xc0\x03\x00"s, ImageFormat::Webp, 64, 16},
      {"RIFF\0\0\0\0WEBPVP8X\0\0\0\0\0\0\0\0\x1f\x4e\x00\x1f\x4e\x00"s, ImageFormat::Webp, 20000, 20000},
      {"BM"s + std::string(12, '\0') + "\x28\0\0\0\x10\0\0\0\xf0\xff\xff\xff"s, ImageFormat::Bmp, 16, 16},
      {"BM"s + std::string(12, '\0') + "\x0c\0\0\0\x10\0\x08\0"s, ImageFormat::Bmp, 16, 8},
      // TIFF, big-endian: IFD at 8 with ImageWidth as SHORT and ImageLength as LONG.
      {"MM\0\x2a\0\0\0\x08\0\x02\x01\x00\0\x03\0\0\0\x01\x01\x90\0\0\x01\x01\0\x04\0\0\0\x01\0\0\x01\x2c"s,
       ImageFormat::Tiff, 400, 300},
      {"II\x2a\0\xff\xff\0\0"s, std::nullopt},                              // directory past the end
      {"II\x2a\0\x08\0\0\0\xff\xff"s, std::nullopt},                        // more entries than bytes
      // BigTIFF, little-endian: IFD at 16 with both sizes as LONG8.
      {"II\x2b\0\x08\0\0\0\x10\0\0\0\0\0\0\0\x02\0\0\0\0\0\0\0"s +
           "\x00\x01\x10\0\x01\0\0\0\0\0\0\0\x20\x03\0\0\0\0\0\0"s + "\x01\x01\x10\0\x01\0\0\0\0\0\0\0\x58\x02\0\0\0\0\0\0"s,
       ImageFormat::Tiff, 800, 600},
      {"GIF89a\x10\0\x10\0"s, std::nullopt},
      {"", std::nullopt},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    auto got = image_header(cases[i].bytes);
    ASSERT_EQ(got.has_value(), cases[i].format.has_value()) << "case " << i;
    if (!got) continue;
    EXPECT_EQ(got->format, *cases[i].format) << "case " << i;
    EXPECT_EQ(got->width, cases[i].w) << "case " << i;
    EXPECT_EQ(got->height, cases[i].h) << "case " << i;
  }
  EXPECT_TRUE(image_header("\xFF\xD8"s + sof + "\xFF\xDA\x00\x02\x01\xFF\xD9"s)->complete);
  EXPECT_FALSE(image_header("\xFF\xD8"s + sof + "\xFF\xDA\x00\x02\x01\x02"s)->complete);
}

// Malformed files collected from other projects' bug reports: each gives whatever it gives,
// quickly, without crashing.
TEST(ImageReaders, SurviveHostileFiles) {
  fs::path root = "/work/shared/corpus/hostile";
  if (!fs::exists(root)) GTEST_SKIP() << "corpus not present";
  for (auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    auto start = std::chrono::steady_clock::now();
    load_gray(e.path());
    image_labels(e.path());
    pdf_text(e.path());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << e.path();
  }
}

// Codecs print their complaints about damaged files on standard error; the readers must not.
TEST(ImageReaders, SayNothingOnStandardError) {
  testing::TempDir d;
  std::string png = testing::read_file(fs::path(VORL_SOURCE_DIR) / "tests/fixtures/content/receipt.png");
  std::string bad_crc = "\0\0\0\x04tEXtabcd\0\0\0\0"s;  // an ancillary chunk with a wrong checksum
  testing::write_file(d / "warns.png", png.substr(0, 33) + bad_crc + png.substr(33));
  testing::write_file(d / "broken.png", png.substr(0, 33) + "\0\0\0\x10IDAT" + std::string(20, 'x'));

  fflush(stderr);
  int saved = dup(2);
  FILE* capture = std::tmpfile();
  dup2(fileno(capture), 2);
  EXPECT_TRUE(load_gray(d / "warns.png"));
  EXPECT_FALSE(load_gray(d / "broken.png"));
  std::fputs("after\n", stderr);
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::rewind(capture);
  char buf[4096] = {};
  size_t n = std::fread(buf, 1, sizeof buf - 1, capture);
  std::fclose(capture);
  EXPECT_EQ(std::string(buf, n), "after\n");  // and standard error works again afterwards
}

}  // namespace
}  // namespace vorl::content
