// The built-in object detector run on a decoded image (vision plugin only: it takes OpenCV's image).
#pragma once
#include <vector>

#include "content/labels.h"

namespace cv {
class Mat;
}

namespace vorl::content {

// Adds a label per COCO class seen in the BGR image (add_label); nothing when the detector is not
// installed, was refused, or fails on this image.
void detect_objects(const cv::Mat& bgr, std::vector<Label>& out);

}  // namespace vorl::content
