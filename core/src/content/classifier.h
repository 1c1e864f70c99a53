// The built-in image classifier: ResNet-50 trained on ImageNet-1k (timm's resnet50.a1_in1k, from
// the Hugging Face hub), converted at set-up (scripts/fetch_classifier.sh) into
// share/vorl/models/resnet50_a1.onnx. Its 1,000 outputs are each a class's sigmoid probability
// (the weights were trained with binary cross-entropy). This half needs no OpenCV: the model's
// record, and turning its outputs into labels; content/image.cpp runs the network.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "content/labels.h"

namespace vorl::content {

inline constexpr int classifier_side = 224;  // its input: 224 × 224 RGB, ImageNet's mean and deviation
// The converted model as recorded when it was verified; scripts/fetch_classifier.sh checks the same.
inline constexpr uint64_t classifier_size = 102140384;
inline constexpr std::string_view classifier_sha256 =
    "07d3be36e6b2b59cadd9199574408c6d511def72b30ce1fb82280fb33c5cbdfc";

// What counts as seen: a class trained as a yes-or-no question says yes above one half.
inline constexpr float classifier_threshold = 0.5f;
// Below this a class's output is the network's noise: 118 dog breeds at 0.4 % each would
// otherwise add up to a dog in every photo.
inline constexpr float classifier_noise = 0.05f;

// Labels from the network's class probabilities in output order: each class named by its word
// (content/imagenet_words.h), the classes of one word above classifier_noise joined as
// independent events (1 - Π(1 - p): a dog of an unsure breed is still surely a dog), the words
// above classifier_threshold, in the order of each word's first class.
std::vector<Label> class_labels(const float* probs, size_t n);

}  // namespace vorl::content
