// The built-in object detector run on a decoded image (vision plugin only: it takes OpenCV's image).
#pragma once
#include <mutex>
#include <vector>

#include "content/labels.h"

namespace cv {
class Mat;
}

namespace vorl::content {

// Adds a label per COCO class seen in the BGR image (add_label); nothing when the detector is not
// installed, was refused, or fails on this image.
void detect_objects(const cv::Mat& bgr, std::vector<Label>& out);

// Held while OpenCV reads any network: its model readers are not safe to run from two threads
// (two at once have been seen to spin forever, or to give a network that finds nothing).
std::mutex& network_reading();

}  // namespace vorl::content
