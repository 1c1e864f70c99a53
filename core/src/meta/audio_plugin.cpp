// The TagLib plugin: audio properties and tags.
#include "meta/readers.h"
#include "platform/plugin.h"

using namespace vorl;

VORL_PLUGIN_EXPORT void vorl_audio(const meta::Source& s, meta::Map& m) { meta::audio(s, m); }
