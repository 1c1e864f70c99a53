// The Exiv2 plugin: EXIF tokens and the capture time.
#include "meta/readers.h"
#include "platform/plugin.h"

using namespace vorl;

VORL_PLUGIN_EXPORT void vorl_exif(const meta::Source& s, meta::Map& m) { meta::exif(s, m); }
VORL_PLUGIN_EXPORT std::optional<Instant> vorl_date_taken(const std::filesystem::path& p) {
  return meta::date_taken(p);
}
