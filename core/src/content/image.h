// Images through OpenCV (HEIF photos through libheif): decoding within a pixel bound, and labels
// from an optional classifier in the support folder's models/, the built-in classifier and object
// detector, and the Haar cascades that opencv-data ships.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "content/labels.h"

namespace vorl::content {

// At most this many pixels are decoded from one image: larger JPEGs are decoded at 1/2, 1/4
// or 1/8 of their size, other formats that are larger give nothing.
inline constexpr uint64_t max_decoded_pixels = 50'000'000;
// Image files above this size are not read at all.
inline constexpr uint64_t max_image_bytes = 256ull << 20;

struct Gray {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;  // 8 bits each, rows packed
};

// The image upright (EXIF orientation applied; a HEIF photo's own rotation and mirroring) in grey
// levels, or nothing when it is not a JPEG, PNG, WebP, BMP, TIFF or HEIF, is broken, or is too large.
std::optional<Gray> load_gray(const std::filesystem::path& p);

// Which engines give labels: all of them for a content step; fewer to look at one alone.
struct LabelEngines {
  bool yours = true;       // the user's classifier
  bool classifier = true;  // the built-in classifier
  bool detector = true;    // the built-in object detector
  bool faces = true;       // the Haar cascades
};

// Labels with confidences in the engines' order: the user's classifier, the built-in classifier,
// the built-in object detector, then the Haar cascades; one label per name. Empty when the image
// cannot be read.
std::vector<Label> image_labels(const std::filesystem::path& p, LabelEngines engines = {});

// Engines that failed since the last call (an exception from OpenCV), one line each.
std::vector<std::string> vision_failures();

// Where a user's classifier lives: the support folder's models/ (platform/home.h); none without
// a home folder.
std::optional<std::filesystem::path> models_dir();

}  // namespace vorl::content
