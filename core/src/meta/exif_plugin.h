// What libvorl_exif.so (Exiv2) offers: the plugin defines these functions in meta/exif.cpp and
// exports their table (meta/exif_plugin.cpp); meta/plugins.cpp calls them through it.
#pragma once
#include <cstdint>

#include "meta/readers.h"

namespace vorl::meta {

namespace exif_plugin {
void exif(const Source& s, Map& m);
std::optional<Instant> date_taken(const fs::path& p);
}  // namespace exif_plugin

struct ExifPlugin {
  static constexpr uint32_t kVersion = 1;  // raise it whenever a member is added, removed or changed
  uint32_t version;
  decltype(&exif_plugin::exif) exif;
  decltype(&exif_plugin::date_taken) date_taken;
};

}  // namespace vorl::meta
