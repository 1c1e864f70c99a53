// The built-in image classifier: ConvNeXt-T trained on the 21,841 classes of ImageNet-22k (timm's
// convnext_tiny.fb_in22k, from the Hugging Face hub), converted at set-up
// (scripts/fetch_classifier.sh) into share/vorl/models/convnext_t22k.onnx, the network up to its
// 768 features, and convnext_t22k_head.bin, the classifier on them as raw floats (classes × features,
// then a bias per class): vorl applies that itself, since inside OpenCV its weights would be held
// three times. The classes' softmax are their probabilities. This half needs no OpenCV: the
// model's record, and turning its probabilities into labels; content/image.cpp runs the network.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "content/labels.h"

namespace vorl::content {

inline constexpr int classifier_side = 224;  // its input: 224 × 224 RGB, ImageNet's mean and deviation
inline constexpr int classifier_features = 768;
// The converted files as recorded when they were verified; scripts/fetch_classifier.sh checks the same.
inline constexpr uint64_t classifier_size = 111274800;
inline constexpr std::string_view classifier_sha256 =
    "eec69e5e0b275852862acf1a897e1f1045b27a4115f6d78177f7b556907b08ce";
inline constexpr uint64_t classifier_head_size = 67182916;
inline constexpr std::string_view classifier_head_sha256 =
    "2c254b3729b9cc0180c2e3f31f50f4b6384e02276e1719276b06380a1c5779eb";

// What counts as seen: a word whose classes together are this likely. Below it the words of a
// photo the network is unsure of were as often wrong as right.
inline constexpr float classifier_threshold = 0.3f;
// Words high in the tree that a photo's probability reaches only spread over many classes, none of
// which the network is sure of: a forest or a mountainside over a dozen kinds of tree, slopes and
// ridges, a colour chart over the colours. These are seen from a lower cut, no higher than any
// other word's. Their confidence is scaled so that this cut reads as classifier_threshold, the
// scale every engine's labels are kept and ordered by (content/labels.h).
inline constexpr float broad_threshold = 0.2f;
inline constexpr std::string_view broad_words[]{"plant", "tree", "mountain", "snow", "water", "colour"};

// Labels from the network's class probabilities in output order. Each class counts for its word
// (content/imagenet_words.h) and every word above it, so that 118 dog breeds at 1 % each are
// surely a dog; a word is seen above classifier_threshold (one of broad_words above
// broad_threshold), and the photo is named by each seen word with no seen word under it (a
// wisteria, not a vine and a plant), most likely first.
std::vector<Label> class_labels(const float* probs, size_t n);

}  // namespace vorl::content
