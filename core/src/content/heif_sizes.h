// The largest picture a HEIF file makes its decoder allocate, read from the file's boxes and its
// HEVC parameter sets before any decoder sees them. The size in an image's ispe box is only a
// claim: the decoder allocates what the stream's sequence parameter set says, so a 60 KB file
// that claims 64 × 64 can cost 1.5 GB.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace vorl::content {

struct HeifExtent {
  uint64_t side = 0;    // the longest side of any picture coded or assembled
  uint64_t pixels = 0;  // the most pixels of any one
};

// Over every HEVC image (its parameter sets in hvcC and in its data), every grid's assembled
// picture and every JPEG image of `file`; nothing when the file holds an image coded otherwise
// (AV1 among them), or when its boxes or parameter sets cannot be read to the end of the size.
std::optional<HeifExtent> heif_extent(std::string_view file);

}  // namespace vorl::content
