// The readers that need large libraries (Exiv2, TagLib, Poppler) run in plugins, loaded the first
// time a file needs them. Without its plugin a reader finds nothing, like any reader that cannot
// read a file.
#include "meta/readers.h"
#include "platform/plugin.h"

namespace vorl::meta {

void exif(const Source& s, Map& m) {
  static auto* f = platform::plugin_function<void(const Source&, Map&)>("exif", "vorl_exif");
  if (f) f(s, m);
}

std::optional<Instant> date_taken(const fs::path& p) {
  static auto* f = platform::plugin_function<std::optional<Instant>(const fs::path&)>("exif", "vorl_date_taken");
  return f ? f(p) : std::nullopt;
}

void audio(const Source& s, Map& m) {
  static auto* f = platform::plugin_function<void(const Source&, Map&)>("audio", "vorl_audio");
  if (f) f(s, m);
}

void pdf_info(const Source& s, Map& m) {
  static auto* f = platform::plugin_function<void(const Source&, Map&)>("pdf", "vorl_pdf_info");
  if (f) f(s, m);
}

}  // namespace vorl::meta
