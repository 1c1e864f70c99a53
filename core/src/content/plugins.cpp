// Page text, image decoding, labels and text recognition run in plugins (Poppler; OpenCV and
// Tesseract), loaded the first time a file needs them. Without its plugin a source gives nothing.
#include "content/image.h"
#include "content/ocr.h"
#include "content/pdf_text.h"
#include "platform/plugin.h"

namespace vorl::content {

std::optional<std::string> pdf_text(const std::filesystem::path& p) {
  static auto* f = platform::plugin_function<std::optional<std::string>(const std::filesystem::path&)>("pdf", "vorl_pdf_text");
  return f ? f(p) : std::nullopt;
}

std::optional<Gray> load_gray(const std::filesystem::path& p) {
  static auto* f = platform::plugin_function<std::optional<Gray>(const std::filesystem::path&)>("vision", "vorl_load_gray");
  return f ? f(p) : std::nullopt;
}

std::vector<Label> image_labels(const std::filesystem::path& p) {
  static auto* f = platform::plugin_function<std::vector<Label>(const std::filesystem::path&)>("vision", "vorl_image_labels");
  return f ? f(p) : std::vector<Label>{};
}

std::optional<std::string> recognise_text(const Gray& g) {
  static auto* f = platform::plugin_function<std::optional<std::string>(const Gray&)>("vision", "vorl_recognise_text");
  return f ? f(g) : std::nullopt;
}

}  // namespace vorl::content
