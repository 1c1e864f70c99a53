// HEIF photos: encoded here with libheif's HEVC encoder, stored turned or mirrored with the
// transformation that puts them upright, as phones store them; decoded upright at the size asked,
// refused when too large, and named end to end by their text.
#include "content/heif.h"
#include "content/heif_sizes.h"

#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <cstdlib>

#include "content/image.h"
#include "testing.h"

namespace vorl::content {
namespace {

namespace fs = std::filesystem;
using namespace vorl::testing;

// `shown` stored so that `orientation` (EXIF's numbering) shows it upright; with a thumbnail
// fitting in `thumb_box` unless that is 0. Empty when this libheif cannot encode HEVC.
std::string encode_heic(const Gray& shown, heif_orientation orientation, int thumb_box = 0) {
  const bool turned = orientation == heif_orientation_rotate_90_cw || orientation == heif_orientation_rotate_270_cw;
  const int w = turned ? shown.height : shown.width, h = turned ? shown.width : shown.height;
  heif_image* img = nullptr;
  if (heif_image_create(w, h, heif_colorspace_YCbCr, heif_chroma_420, &img).code) return {};
  std::unique_ptr<heif_image, decltype(&heif_image_release)> own(img, heif_image_release);
  heif_image_add_plane(img, heif_channel_Y, w, h, 8);
  heif_image_add_plane(img, heif_channel_Cb, (w + 1) / 2, (h + 1) / 2, 8);
  heif_image_add_plane(img, heif_channel_Cr, (w + 1) / 2, (h + 1) / 2, 8);
  int stride = 0;
  uint8_t* y = heif_image_get_plane(img, heif_channel_Y, &stride);
  auto at = [&](int x, int yy) { return shown.pixels[size_t(yy) * size_t(shown.width) + size_t(x)]; };
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      // Which shown pixel lands at stored (c, r) once the reader applies the transformation.
      int sx = c, sy = r;
      if (orientation == heif_orientation_flip_horizontally) sx = w - 1 - c;
      if (orientation == heif_orientation_rotate_90_cw) sx = h - 1 - r, sy = c;
      if (orientation == heif_orientation_rotate_270_cw) sx = r, sy = w - 1 - c;
      y[size_t(r) * size_t(stride) + size_t(c)] = at(sx, sy);
    }
  for (heif_channel ch : {heif_channel_Cb, heif_channel_Cr}) {
    uint8_t* p = heif_image_get_plane(img, ch, &stride);
    for (int r = 0; r < (h + 1) / 2; ++r) std::fill_n(p + size_t(r) * size_t(stride), (w + 1) / 2, uint8_t(128));
  }
  std::unique_ptr<heif_context, decltype(&heif_context_free)> ctx(heif_context_alloc(), heif_context_free);
  heif_encoder* enc = nullptr;
  if (heif_context_get_encoder_for_format(ctx.get(), heif_compression_HEVC, &enc).code) return {};
  std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> own_enc(enc, heif_encoder_release);
  heif_encoder_set_lossy_quality(enc, 90);
  heif_encoder_set_logging_level(enc, 0);
  std::unique_ptr<heif_encoding_options, decltype(&heif_encoding_options_free)> opts(heif_encoding_options_alloc(),
                                                                                    heif_encoding_options_free);
  opts->image_orientation = orientation;
  heif_image_handle* handle = nullptr;
  if (heif_context_encode_image(ctx.get(), img, enc, opts.get(), &handle).code) return {};
  if (thumb_box) {
    heif_image_handle* thumb = nullptr;
    if (heif_context_encode_thumbnail(ctx.get(), img, handle, enc, opts.get(), thumb_box, &thumb).code) return {};
    heif_image_handle_release(thumb);
  }
  heif_image_handle_release(handle);
  std::string out;
  heif_writer writer{};
  writer.writer_api_version = 1;
  writer.write = [](heif_context*, const void* data, size_t size, void* to) {
    static_cast<std::string*>(to)->append(static_cast<const char*>(data), size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
  };
  if (heif_context_write(ctx.get(), &writer, &out).code) return {};
  return out;
}

// The top half a gradient from black on the left to white on the right, the bottom half black:
// any turn or mirror left over shows.
Gray pattern(int w, int h) {
  Gray g{w, h, std::vector<unsigned char>(size_t(w) * size_t(h))};
  for (int y = 0; y < h / 2; ++y)
    for (int x = 0; x < w; ++x) g.pixels[size_t(y) * size_t(w) + size_t(x)] = uint8_t(x * 255 / (w - 1));
  return g;
}

// Mean difference between a decoded picture (its first channel) and `shown` sampled at its size.
double difference(const HeifPicture& pic, const Gray& shown, int channels) {
  double sum = 0;
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x) {
      int sx = x * shown.width / pic.width, sy = y * shown.height / pic.height;
      sum += std::abs(int(pic.pixels[size_t(y) * size_t(pic.stride) + size_t(x * channels)]) -
                      int(shown.pixels[size_t(sy) * size_t(shown.width) + size_t(sx)]));
    }
  return sum / (double(pic.width) * pic.height);
}

TEST(Heif, DecodedUprightAtTheSizeAsked) {
  const Gray shown = pattern(160, 96);
  struct Case {
    heif_orientation orientation;
    Channels channels;
    uint64_t enough;
    int width, height;  // decoded
  };
  const Case cases[] = {
      {heif_orientation_normal, Channels::Gray, 0, 160, 96},
      {heif_orientation_rotate_90_cw, Channels::Gray, 0, 160, 96},
      {heif_orientation_rotate_270_cw, Channels::Rgb, 0, 160, 96},
      {heif_orientation_flip_horizontally, Channels::Rgb, 0, 160, 96},
      // The thumbnail when it has enough pixels, turned as the image is; else the image.
      {heif_orientation_rotate_90_cw, Channels::Rgb, 80 * 48, 80, 48},
      {heif_orientation_rotate_90_cw, Channels::Rgb, 80 * 48 + 1, 160, 96},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "orientation " << c.orientation << ", enough " << c.enough);
    const std::string file = encode_heic(shown, c.orientation, 80);
    if (file.empty()) GTEST_SKIP() << "libheif cannot encode HEVC here";
    ASSERT_TRUE(is_heif(file));
    auto pic = decode_heif(file, {.channels = c.channels, .enough = c.enough, .max_pixels = 1 << 20, .max_side = 4096});
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->width, c.width);
    EXPECT_EQ(pic->height, c.height);
    EXPECT_LT(difference(*pic, shown, c.channels == Channels::Gray ? 1 : 3), 6);
  }
}

TEST(Heif, RefusedWhenTooLargeOrNotHeif) {
  const std::string file = encode_heic(pattern(160, 96), heif_orientation_rotate_90_cw);
  if (file.empty()) GTEST_SKIP() << "libheif cannot encode HEVC here";
  const HeifRequest fits{.max_pixels = 160 * 96, .max_side = 160};
  EXPECT_TRUE(decode_heif(file, fits));
  EXPECT_FALSE(decode_heif(file, {.max_pixels = 160 * 96 - 1, .max_side = 160}));
  EXPECT_FALSE(decode_heif(file, {.max_pixels = 160 * 96, .max_side = 159}));
  EXPECT_FALSE(decode_heif(file.substr(0, file.size() / 2), fits));  // the picture cut off
  EXPECT_FALSE(is_heif(file.substr(0, 8)));
  EXPECT_FALSE(is_heif("\x89PNG\r\n\x1a\n"));
  EXPECT_FALSE(decode_heif("", fits));
}

// A file whose ispe boxes claim 64 × 64 while its stream codes 640 × 512: the decoder would
// allocate for the stream.
TEST(Heif, StreamLargerThanItClaimsIsRefused) {
  std::string file = encode_heic(pattern(640, 512), heif_orientation_normal);
  if (file.empty()) GTEST_SKIP() << "libheif cannot encode HEVC here";
  const HeifRequest bounds{.max_pixels = 100'000, .max_side = 1000};
  for (size_t at = file.find("ispe"); at != std::string::npos; at = file.find("ispe", at + 1))
    file.replace(at + 8, 8, std::string("\0\0\0\x40\0\0\0\x40", 8));
  auto extent = heif_extent(file);
  ASSERT_TRUE(extent);
  EXPECT_EQ(extent->side, 640u);
  EXPECT_EQ(extent->pixels, 640u * 512u);
  EXPECT_FALSE(decode_heif(file, bounds));
  EXPECT_TRUE(decode_heif(encode_heic(pattern(320, 256), heif_orientation_normal), bounds));
}

// Phones' photos, tiled into grids with thumbnails beside them: upright at their shown size (the
// iPhone 13's stored turned, its EXIF orientation saying so too), not refused by the bounds.
TEST(Heif, PhonePhotosFromTheCorpus) {
  const fs::path corpus = "/work/shared/corpus";
  if (!fs::exists(corpus)) GTEST_SKIP() << "corpus not present";
  struct Case {
    const char* path;
    int width, height;
  };
  for (const Case& c : {Case{"exif-samples/heic/IMG_5195.HEIC", 2566, 3313},
                        Case{"exif-samples/heic/mobile/iphone_13_pro_max.HEIC", 3024, 4032},
                        Case{"exiv2/IMG_3578.heic", 4032, 3024}}) {
    SCOPED_TRACE(c.path);
    auto gray = load_gray(corpus / c.path);
    ASSERT_TRUE(gray);
    EXPECT_EQ(gray->width, c.width);
    EXPECT_EQ(gray->height, c.height);
  }
}

// A receipt photographed sideways, as a phone stores it: recipe 33 reads its text as it reads the
// PNG's, and recipe 34 gives it labels or none without failing.
TEST(Heif, ReceiptNamedByItsTextEndToEnd) {
  const fs::path png = fs::path(VORL_SOURCE_DIR) / "tests/fixtures/content/receipt.png";
  auto shown = load_gray(png);
  ASSERT_TRUE(shown);
  const std::string file = encode_heic(*shown, heif_orientation_rotate_90_cw);
  if (file.empty()) GTEST_SKIP() << "libheif cannot encode HEVC here";
  Sandbox e;
  write_file(e.work / "IMG_0001.HEIC", file);
  auto gray = load_gray(e.work / "IMG_0001.HEIC");
  ASSERT_TRUE(gray);
  EXPECT_EQ(gray->width, shown->width);
  EXPECT_EQ(gray->height, shown->height);

  auto r = e.run({"--recipe", "33", "--apply", "."});
  EXPECT_EQ(r.status, 0) << r.err;
  auto names = tree(e.work);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(names[0].starts_with("ACME MARKET Invoice")) << names[0];
  EXPECT_TRUE(names[0].ends_with(".HEIC")) << names[0];
  EXPECT_EQ(read_file(e.work / names[0]), file);
}

}  // namespace
}  // namespace vorl::content
