#include "content/classifier.h"

#include <algorithm>
#include <unordered_map>

#include "content/imagenet_words.h"

namespace vorl::content {

std::vector<Label> class_labels(const float* probs, size_t n) {
  std::vector<Label> out;
  std::unordered_map<std::string_view, size_t> at;  // word → its place in out
  std::vector<double> none;                          // per word: the chance that no class of it is seen
  for (size_t i = 0; i < std::min(n, imagenet_classes); ++i) {
    float p = probs[i];
    if (!(p >= classifier_noise)) continue;  // also drops NaN
    auto [it, added] = at.try_emplace(imagenet_words[i], out.size());
    if (added) {
      out.push_back({std::string(imagenet_words[i]), 0});
      none.push_back(1);
    }
    none[it->second] *= 1 - std::min(p, 1.0f);
  }
  for (size_t i = 0; i < out.size(); ++i) out[i].confidence = static_cast<float>(1 - none[i]);
  std::erase_if(out, [](const Label& l) { return !(l.confidence > classifier_threshold); });
  return out;
}

}  // namespace vorl::content
