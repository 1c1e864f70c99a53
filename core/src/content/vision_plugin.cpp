// The recognition plugin's one export: its table (content/vision_plugin.h).
#include "content/vision_plugin.h"
#include "platform/plugin.h"

using namespace vorl::content;

// Fills the constant table that puts image decoding, labelling, text recognition and the failure
// list behind function pointers, stamped with the header's version; C++ requires these
// initialisers to follow the member order of VisionPlugin.
VORL_PLUGIN_EXPORT const VisionPlugin vorl_plugin_table{.version = VisionPlugin::kVersion,
                                                        .load_gray = &vision_plugin::load_gray,
                                                        .image_labels = &vision_plugin::image_labels,
                                                        .recognise_text = &vision_plugin::recognise_text,
                                                        .failures = &vision_plugin::failures};
