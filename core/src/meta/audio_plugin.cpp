// The TagLib plugin's one export: its table (meta/audio_plugin.h).
#include "meta/audio_plugin.h"
#include "platform/plugin.h"

using namespace vorl::meta;

VORL_PLUGIN_EXPORT const AudioPlugin vorl_plugin_table{.version = AudioPlugin::kVersion, .audio = &audio_plugin::audio};
