// The container header readers (RIFF/AIFF, Matroska, Ogg, FLAC, transport streams, ASF): no crash,
// no allocation beyond the file's size, nothing from a reader that does not know the file, and
// only finite numbers of zero or more.
#include <cmath>

#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::MemFile file({reinterpret_cast<const char*>(data), size});
  const auto src = fuzz::source(file);
  using vorl::meta::AudioProperties;
  bool (*const readers[])(const vorl::meta::Source&, vorl::meta::Map&) = {
      vorl::meta::riff, vorl::meta::matroska, vorl::meta::flac_info, vorl::meta::mpeg_ts, vorl::meta::asf,
      [](const vorl::meta::Source& s, vorl::meta::Map& m) { return vorl::meta::ogg(s, m, AudioProperties::Read); }};
  for (auto* reader : readers) {
    vorl::meta::Map m;
    fuzz::Watch watch;
    const bool found = reader(src, m);
    if (watch.largest() > size + 4096) fuzz::fail("allocation beyond the file's size");
    if (!found && !m.items.empty()) fuzz::fail("values from a reader that does not know the file");
    for (const auto& [key, v] : m.items)
      if (auto* n = std::get_if<vorl::meta::Val::Num>(&v.v); n && (!std::isfinite(*n) || *n < 0))
        fuzz::fail("a number that is not finite, or below zero");
  }
  return 0;
}
