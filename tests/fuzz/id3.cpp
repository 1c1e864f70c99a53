// The core's ID3v2 reader: no crash, no allocation beyond the file's size, nothing written when it
// declines, and whenever it reads a tag it finds exactly what TagLib finds (when the plugin is
// there to ask).
#include "harness.h"
#include "meta/audio_plugin.h"
#include "platform/plugin.h"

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
  if (!fuzz::same(m, theirs)) fuzz::fail("a tag read otherwise than TagLib reads it");
  return 0;
}
