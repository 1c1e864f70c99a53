// Runs the built-in networks (content/models.h) with OpenCV's DNN module.
#include "content/objects.h"

#include <malloc.h>

#include <array>

#include "content/detector.h"
#include "content/failures.h"
#include "content/net_pool.h"

namespace vorl::content {

namespace {

// Null here is final for the process: with_pooled marks the pool unusable, and as with_network
// passes the same key each time, no later call tries the read again.
std::unique_ptr<cv::dnn::Net> read_network(Model m) {
  auto path = model_path(m);
  if (!path) return nullptr;
  std::unique_ptr<cv::dnn::Net> net;
  guarded(model_file(m).what, *path, [&] {
    // The pool calls this outside its own lock, so two threads can get here at once.
    std::lock_guard lock(network_reading());
    net = std::make_unique<cv::dnn::Net>(m == Model::Detector ? cv::dnn::readNetFromTensorflow(path->native())
                                                              : cv::dnn::readNetFromONNX(path->native()));
  });
  // An empty network must become null, or the pool would keep it and hand it to use().
  if (net && net->empty()) net.reset();
  ::malloc_trim(0);
  return net;
}

}  // namespace

std::mutex& network_reading() {
  static std::mutex m;
  return m;
}

bool with_network(Model m, const std::function<void(cv::dnn::Net&)>& use) {
  // Indexed by the Model value, so m may be Detector (0) or Classifier (1) but not ClassifierHead
  // (2), which would be past the end.
  static std::array<Pool<cv::dnn::Net>, 2> pools;  // the detector's, the classifier's
  size_t limit = m == Model::Classifier ? pooled_classifiers : pooled_networks;
  return with_pooled(pools[size_t(m)], "", limit, [m] { return read_network(m); }, use);
}

void detect_objects(const cv::Mat& bgr, const std::filesystem::path& p, float least, std::vector<Label>& out) {
  with_network(Model::Detector, [&](cv::dnn::Net& net) {
    guarded(model_file(Model::Detector).what, p, [&] {
      // The whole image stretched to the input, RGB, values 0 to 255: as the model was trained.
      net.setInput(cv::dnn::blobFromImage(bgr, 1.0, cv::Size(detector_side, detector_side), cv::Scalar(), true, false));
      cv::Mat maps = net.forward();
      // heatmap_labels gets a bare float pointer, so the shape, type and continuity must hold
      // first; 128 by 128 maps, say, are passed as 16384 cells per class.
      if (maps.dims != 4 || maps.size[1] != detector_classes || maps.type() != CV_32F || !maps.isContinuous())
        return;
      for (Label& l : heatmap_labels(maps.ptr<float>(), maps.size[1], size_t(maps.size[2]) * size_t(maps.size[3])))
        if (l.confidence > least) add_label(out, std::move(l));
    });
  });
}

}  // namespace vorl::content
