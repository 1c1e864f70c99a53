/*
 * Reduces each class's heat map to its highest cell and names the classes that pass the threshold
 * from a table indexed by class number.
 */
#include "content/detector.h"

#include <algorithm>
#include <array>

namespace vorl::content {

namespace {

// COCO's 80 detection classes in the model's output order.
constexpr std::array<const char*, detector_classes> coco{
    "person", "bicycle", "car", "motorcycle", "airplane", "bus", "train", "truck", "boat",
    "traffic light", "fire hydrant", "stop sign", "parking meter", "bench", "bird", "cat", "dog",
    "horse", "sheep", "cow", "elephant", "bear", "zebra", "giraffe", "backpack", "umbrella",
    "handbag", "tie", "suitcase", "frisbee", "skis", "snowboard", "sports ball", "kite",
    "baseball bat", "baseball glove", "skateboard", "surfboard", "tennis racket", "bottle",
    "wine glass", "cup", "fork", "knife", "spoon", "bowl", "banana", "apple", "sandwich", "orange",
    "broccoli", "carrot", "hot dog", "pizza", "donut", "cake", "chair", "couch", "potted plant",
    "bed", "dining table", "toilet", "tv", "laptop", "mouse", "remote", "keyboard", "cell phone",
    "microwave", "oven", "toaster", "sink", "refrigerator", "book", "clock", "vase", "scissors",
    "teddy bear", "hair drier", "toothbrush"};

}  // namespace

// The maps lie one after another, so maps must hold classes * cells values: with 16384 cells,
// class 2 ("car") starts at 32768.
std::vector<Label> heatmap_labels(const float* maps, int classes, size_t cells) {
  std::vector<Label> out;
  // The second bound keeps the index inside coco when the caller passes more classes than it
  // names.
  for (int c = 0; c < classes && c < detector_classes; ++c) {
    float best = 0;
    // best stands first because std::max returns its first argument when the comparison is false,
    // so a NaN cell leaves it unchanged. With no cells it stays 0 and gives no label.
    for (size_t i = 0; i < cells; ++i) best = std::max(best, maps[size_t(c) * cells + i]);
    if (best > detector_threshold) out.push_back({coco[size_t(c)], best});
  }
  return out;
}

}  // namespace vorl::content
