// The core's ID3v2 reader: no crash, no allocation beyond the file's size, nothing written when it
// declines, and whenever it reads a tag it finds exactly what TagLib finds (when the plugin is
// there to ask).
#include <cstring>

#include "harness.h"
#include "meta/audio_plugin.h"
#include "platform/plugin.h"

namespace {

bool same(const vorl::meta::Map& a, const vorl::meta::Map& b) {
  if (a.items.size() != b.items.size()) return false;
  for (size_t i = 0; i < a.items.size(); ++i) {
    const auto& [ka, va] = a.items[i];
    const auto& [kb, vb] = b.items[i];
    if (ka != kb || va.v.index() != vb.v.index()) return false;
    if (auto* x = std::get_if<double>(&va.v)) {
      const double y = std::get<double>(vb.v);
      if (std::memcmp(x, &y, sizeof y) != 0) return false;
    } else if (va.v != vb.v) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::MemFile file({reinterpret_cast<const char*>(data), size});
  const auto src = fuzz::source(file);
  vorl::meta::Map m;
  bool found = false;
  {
    fuzz::Watch watch;
    found = vorl::meta::id3_tags(src, m);
    if (watch.largest() > size + 4096) fuzz::fail("allocation beyond the file's size");
  }
  if (!found) {
    if (!m.items.empty()) fuzz::fail("values from a tag it declined");
    return 0;
  }
  static const auto* taglib = vorl::platform::plugin_table<vorl::meta::AudioPlugin>("audio");
  if (!taglib) return 0;
  vorl::meta::Map theirs;
  taglib->audio(src, theirs, vorl::meta::AudioProperties::Skip);
  if (!same(m, theirs)) fuzz::fail("a tag read otherwise than TagLib reads it");
  return 0;
}
