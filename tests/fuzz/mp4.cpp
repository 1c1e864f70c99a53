// The MP4 box reader: no crash, and no allocation beyond a small multiple of the file's size
// (the list of a box's children), whatever sizes the boxes declare.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::MemFile file({reinterpret_cast<const char*>(data), size});
  const auto src = fuzz::source(file);
  vorl::meta::Map m;
  fuzz::Watch watch;
  vorl::meta::mp4(src, m);
  if (watch.largest() > 8 * size + 4096) fuzz::fail("allocation beyond the file's size");
  return 0;
}
