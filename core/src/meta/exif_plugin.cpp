// The Exiv2 plugin's one export: its table (meta/exif_plugin.h).
#include "meta/exif_plugin.h"
#include "platform/plugin.h"

using namespace vorl::meta;

VORL_PLUGIN_EXPORT const ExifPlugin vorl_plugin_table{
    .version = ExifPlugin::kVersion, .exif = &exif_plugin::exif, .date_taken = &exif_plugin::date_taken};
