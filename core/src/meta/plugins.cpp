// The readers that need large libraries (Exiv2, TagLib, Poppler) run in plugins, loaded the first
// time a file needs them. Without its plugin a reader finds nothing, like any reader that cannot
// read a file.
#include "meta/audio_plugin.h"
#include "meta/exif_plugin.h"
#include "meta/pdf_plugin.h"
#include "meta/readers.h"
#include "platform/plugin.h"

namespace vorl::meta {

void exif(const Source& s, Map& m, Tokens tokens) {
  if (jpeg_exif(s, m, tokens)) return;  // most photos: Exiv2 is not even loaded
  static const auto* p = platform::plugin_table<ExifPlugin>("exif");
  if (p) p->exif(s, m);
}

std::optional<Instant> date_taken(const fs::path& p) {
  if (auto s = open_source(p)) {
    Map m;
    if (jpeg_exif(*s, m, token("taken"))) {
      const Val* v = m.find("taken");
      return v ? std::optional(std::get<Instant>(v->v)) : std::nullopt;
    }
  }
  static const auto* t = platform::plugin_table<ExifPlugin>("exif");
  return t ? t->date_taken(p) : std::nullopt;
}

void audio(const Source& s, Map& m, AudioProperties properties, Tokens tokens) {
  // Most MP3s: TagLib is not even loaded, unless the audio properties are wanted.
  if (properties == AudioProperties::Skip && id3_tags(s, m, tokens)) return;
  static const auto* p = platform::plugin_table<AudioPlugin>("audio");
  if (p) p->audio(s, m, properties);
}

void pdf_info(const Source& s, Map& m) {
  static const auto* p = platform::plugin_table<PdfPlugin>("pdf");
  if (p) p->pdf_info(s, m);
}

}  // namespace vorl::meta
