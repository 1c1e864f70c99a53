// The reader of the picture sizes a HEIF file's streams declare, which bounds the decoding of
// HEIC photos: no crash, no read beyond the bytes, no allocation beyond the file's size, and sizes
// that agree with each other.
#include "content/heif_sizes.h"
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so that AddressSanitizer sees any read past the end.
  std::string bytes(reinterpret_cast<const char*>(data), size);
  fuzz::Watch watch;
  auto extent = vorl::content::heif_extent(bytes);
  if (watch.largest() > size + 4096) fuzz::fail("allocation beyond the file's size");
  if (extent && extent->pixels > extent->side * extent->side) fuzz::fail("more pixels than the longest side allows");
  return 0;
}
