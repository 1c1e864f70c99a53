// The built-in networks run on a decoded image (vision plugin only: it takes OpenCV's image), and
// the lock that every reading of a network holds.
#pragma once
#include <filesystem>
#include <functional>
#include <mutex>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"
#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#pragma GCC diagnostic pop

#include "content/labels.h"
#include "content/models.h"

namespace vorl::content {

// Adds a label per COCO class seen in the BGR image p with more than `least` confidence
// (add_label); nothing when the detector is not installed, was refused, or fails on this image.
void detect_objects(const cv::Mat& bgr, const std::filesystem::path& p, float least, std::vector<Label>& out);

// Runs use() on one of the process's networks of the built-in model m (content/net_pool.h),
// made from its checked bytes; false when it is not installed or OpenCV cannot read it.
bool with_network(Model m, const std::function<void(cv::dnn::Net&)>& use);

// Held while OpenCV reads any network: its model readers are not safe to run from two threads
// (two at once have been seen to spin forever, or to give a network that finds nothing).
std::mutex& network_reading();

}  // namespace vorl::content
