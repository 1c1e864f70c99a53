// Picture size from the first bytes of an image file, read before anything is decoded so that
// a huge or lying image can be refused up front.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace vorl::content {

enum class ImageFormat { Jpeg, Png, Webp, Bmp, Tiff };

struct ImageHeader {
  ImageFormat format;
  uint64_t width = 0, height = 0;
  bool complete = true;  // false for a JPEG cut off before its end-of-image marker
};

// The format and size of a JPEG, PNG, WebP, BMP or (Big)TIFF held in `file` (the whole file,
// or enough of it); nothing for other formats and for headers that are cut off or inconsistent.
std::optional<ImageHeader> image_header(std::string_view file);

}  // namespace vorl::content
