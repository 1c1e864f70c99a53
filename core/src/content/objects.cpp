// Runs the built-in object detector (content/detector.h) with OpenCV's DNN module.
#include "content/objects.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"
#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#pragma GCC diagnostic pop

#include "content/detector.h"

namespace vorl::content {

namespace {

// Each thread builds its own network from the checked bytes: a Net is not safe to run from two
// threads. Building one takes a few milliseconds; the first run sets up its layers.
cv::dnn::Net* network() {
  thread_local std::optional<cv::dnn::Net> net = []() -> std::optional<cv::dnn::Net> {
    const std::string* model = detector_model();
    if (!model) return std::nullopt;
    std::lock_guard lock(network_reading());
    try {
      auto n = cv::dnn::readNetFromTensorflow(model->data(), model->size());
      if (n.empty()) return std::nullopt;
      return n;
    } catch (...) {
      return std::nullopt;
    }
  }();
  return net ? &*net : nullptr;
}

}  // namespace

std::mutex& network_reading() {
  static std::mutex m;
  return m;
}

void detect_objects(const cv::Mat& bgr, std::vector<Label>& out) {
  cv::dnn::Net* net = network();
  if (!net) return;
  try {
    // The whole image stretched to the input, RGB, values 0 to 255: as the model was trained.
    net->setInput(cv::dnn::blobFromImage(bgr, 1.0, cv::Size(detector_side, detector_side), cv::Scalar(), true, false));
    cv::Mat maps = net->forward();
    if (maps.dims != 4 || maps.size[1] != detector_classes || maps.type() != CV_32F || !maps.isContinuous())
      return;
    for (Label& l : heatmap_labels(maps.ptr<float>(), maps.size[1], size_t(maps.size[2]) * size_t(maps.size[3])))
      add_label(out, std::move(l));
  } catch (...) {
  }
}

}  // namespace vorl::content
