// What libvorl_audio.so (TagLib) offers: the plugin defines these functions in meta/audio.cpp and
// exports their table (meta/audio_plugin.cpp); meta/plugins.cpp calls them through it.
#pragma once
#include <cstdint>

#include "meta/readers.h"

namespace vorl::meta {

namespace audio_plugin {
void audio(const Source& s, Map& m, AudioProperties properties);
}  // namespace audio_plugin

struct AudioPlugin {
  static constexpr uint32_t kVersion = 2;  // raise it whenever a member is added, removed or changed
  uint32_t version;
  decltype(&audio_plugin::audio) audio;
};

}  // namespace vorl::meta
