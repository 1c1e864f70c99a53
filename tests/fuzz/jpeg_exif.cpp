// The core's JPEG EXIF reader: no crash, nothing written when it declines, and whenever it reads a
// file it finds exactly what Exiv2 finds (the same keys, the same values to the bit), so that no
// crafted file shows vorl another EXIF than Exiv2 sees.
#include "harness.h"
#include "meta/exif_plugin.h"
#include "platform/plugin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::MemFile file({reinterpret_cast<const char*>(data), size});
  const auto src = fuzz::source(file);
  vorl::meta::Map ours;
  if (!vorl::meta::jpeg_exif(src, ours)) {
    if (!ours.items.empty()) fuzz::fail("values from a file it declined");
    return 0;
  }
  static const auto* exiv2 = vorl::platform::plugin_table<vorl::meta::ExifPlugin>("exif");
  if (!exiv2) return 0;
  vorl::meta::Map theirs;
  exiv2->exif(src, theirs);
  if (!fuzz::same(ours, theirs)) fuzz::fail("EXIF read otherwise than Exiv2 reads it");
  return 0;
}
