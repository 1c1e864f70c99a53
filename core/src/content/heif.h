// HEIF pictures (HEIC from phones, cameras' HIF) through libheif, for the vision plugin only. The
// primary image comes upright as its own transformations (irot, imir, clap) place it; its EXIF
// orientation only repeats them and is not applied again.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

struct heif_image;

namespace vorl::content {

// Whether `file` (its first 64 bytes are enough) starts as a HEIF file libheif reads.
bool is_heif(std::string_view file);

enum class Channels { Gray, Rgb };

struct HeifRequest {
  Channels channels = Channels::Rgb;
  // A thumbnail of the primary image's shape with at least this many pixels is decoded in its
  // place: a fraction of the time and memory. 0: always the primary image.
  uint64_t enough = 0;
  // A file with a larger picture, as its streams declare them (content/heif_sizes.h), gives
  // nothing, refused before anything is decoded; so does one with a longer side.
  uint64_t max_pixels = 0;
  uint32_t max_side = 0;
};

// Decoded pixels, 8 bits a channel (grey, or R G B interleaved), rows `stride` bytes apart.
struct HeifPicture {
  std::shared_ptr<const heif_image> image;  // owns the pixels
  int width = 0, height = 0, stride = 0;
  const unsigned char* pixels = nullptr;
};

// The primary image of `file`, or nothing when libheif cannot read or decode it, it is too large,
// or it holds an image whose size is not read before decoding (AV1 among them: heif_sizes.h).
std::optional<HeifPicture> decode_heif(std::string_view file, const HeifRequest& request);

}  // namespace vorl::content
