// Page text, image decoding, labels and text recognition run in plugins (Poppler; OpenCV and
// Tesseract), loaded the first time a file needs them. Without its plugin a source gives nothing.
#include <atomic>

#include "content/image.h"
#include "content/ocr.h"
#include "content/pdf_text.h"
#include "content/vision_plugin.h"
#include "meta/pdf_plugin.h"
#include "platform/plugin.h"

namespace vorl::content {

namespace {

std::atomic<bool> vision_asked{false};

const VisionPlugin* vision() {
  vision_asked.store(true, std::memory_order_relaxed);
  static const auto* p = platform::plugin_table<VisionPlugin>("vision");
  return p;
}

}  // namespace

std::optional<std::string> pdf_text(const std::filesystem::path& p) {
  static const auto* t = platform::plugin_table<meta::PdfPlugin>("pdf");
  return t ? t->pdf_text(p) : std::nullopt;
}

std::optional<Gray> load_gray(const std::filesystem::path& p) {
  return vision() ? vision()->load_gray(p) : std::nullopt;
}

std::vector<Label> image_labels(const std::filesystem::path& p, LabelEngines engines) {
  return vision() ? vision()->image_labels(p, engines) : std::vector<Label>{};
}

std::vector<std::string> vision_failures() {
  // Asked at the end of every run: a run that described no image must not load the plugin for it.
  if (!vision_asked.load(std::memory_order_relaxed)) return {};
  return vision() ? vision()->failures() : std::vector<std::string>{};
}

std::optional<std::string> recognise_text(const Gray& g) {
  return vision() ? vision()->recognise_text(g) : std::nullopt;
}

}  // namespace vorl::content
