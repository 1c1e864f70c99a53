// What libvorl_vision.so (OpenCV, Tesseract) offers: the plugin defines these functions in
// content/image.cpp and content/ocr.cpp and exports their table (content/vision_plugin.cpp);
// content/plugins.cpp calls them through it.
#pragma once
#include <cstdint>

#include "content/image.h"

namespace vorl::content {

namespace vision_plugin {
std::optional<Gray> load_gray(const std::filesystem::path& p);
std::vector<Label> image_labels(const std::filesystem::path& p, LabelEngines engines);
std::vector<std::string> failures();
std::optional<std::string> recognise_text(const Gray& image);
}  // namespace vision_plugin

struct VisionPlugin {
  static constexpr uint32_t kVersion = 2;  // raise it whenever a member is added, removed or changed
  uint32_t version;
  decltype(&vision_plugin::load_gray) load_gray;
  decltype(&vision_plugin::image_labels) image_labels;
  decltype(&vision_plugin::recognise_text) recognise_text;
  decltype(&vision_plugin::failures) failures;
};

}  // namespace vorl::content
