// The raw AAC (ADTS) reader: no crash, no allocation beyond the file's size, and what it reports
// is finite and not negative.
#include <cmath>

#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::MemFile file({reinterpret_cast<const char*>(data), size});
  const auto src = fuzz::source(file);
  vorl::meta::Map m;
  fuzz::Watch watch;
  const bool found = vorl::meta::adts(src, m);
  if (watch.largest() > size + 4096) fuzz::fail("allocation beyond the file's size");
  if (!found && !m.items.empty()) fuzz::fail("values for a file that is not ADTS");
  for (const auto& [key, v] : m.items) {
    auto* n = std::get_if<vorl::meta::Val::Num>(&v.v);
    if (!n || !std::isfinite(*n) || *n < 0) fuzz::fail("a value that is not a finite number of zero or more");
  }
  return 0;
}
