// Both image header readers (the one that guards decoding, the one that gives width and height
// tokens, with HEIF's item properties): no crash, no read beyond the bytes, no size of zero reported.
#include "content/image_header.h"
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so that AddressSanitizer sees any read past the end.
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (auto h = vorl::content::image_header(std::string_view(bytes)); h && (h->width == 0 || h->height == 0))
    fuzz::fail("an image header with a size of zero");

  fuzz::MemFile file(bytes);
  const auto src = fuzz::source(file);
  vorl::meta::Map m;
  fuzz::Watch watch;
  vorl::meta::png_size(src, m);
  vorl::meta::heif_size(src, m);
  if (watch.largest() > size + 4096) fuzz::fail("allocation beyond the file's size");
  for (const auto& [key, v] : m.items)
    if (std::get<vorl::meta::Val::Num>(v.v) <= 0) fuzz::fail("a picture size of zero");
  return 0;
}
