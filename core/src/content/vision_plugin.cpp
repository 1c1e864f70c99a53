// The recognition plugin: OpenCV for decoding and labels, Tesseract for text.
#include "content/image.h"
#include "content/ocr.h"
#include "platform/plugin.h"

using namespace vorl;

VORL_PLUGIN_EXPORT std::optional<content::Gray> vorl_load_gray(const std::filesystem::path& p) {
  return content::load_gray(p);
}
VORL_PLUGIN_EXPORT std::vector<content::Label> vorl_image_labels(const std::filesystem::path& p) {
  return content::image_labels(p);
}
VORL_PLUGIN_EXPORT std::optional<std::string> vorl_recognise_text(const content::Gray& g) {
  return content::recognise_text(g);
}
