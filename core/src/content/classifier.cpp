/*
 * Turns class probabilities into labels in passes over the word table: each class adds to its word
 * and that word's ancestors, words past their cut are marked, and marked words with no marked
 * descendant are returned. The vectors here share the index of imagenet_words, and no_word ends a
 * climb to the root.
 */
#include "content/classifier.h"

#include <algorithm>
#include <iterator>

#include "content/imagenet_words.h"

namespace vorl::content {

namespace {

// The cut a word's classes must pass together.
float cut(size_t w) {
  if (std::ranges::find(broad_words, std::string_view(imagenet_words[w].text)) != std::end(broad_words)) return broad_threshold;
  return classifier_threshold;
}

}  // namespace

std::vector<Label> class_labels(const float* probs, size_t n) {
  std::vector<double> mass(imagenet_word_count, 0);
  for (size_t i = 0; i < std::min(n, imagenet_classes); ++i) {
    if (!(probs[i] > 0)) continue;  // also drops NaN
    for (uint16_t w = imagenet_class_words[i]; w != no_word; w = imagenet_words[w].parent) mass[w] += probs[i];
  }
  std::vector<bool> under(imagenet_word_count);  // a seen word stands under it
  std::vector<bool> seen(imagenet_word_count);
  // broad_threshold is the lowest cut, so testing it first changes no result and only spares cut()
  // its string search.
  for (size_t w = 0; w < imagenet_word_count; ++w) seen[w] = mass[w] > broad_threshold && mass[w] > cut(w);
  // A climb may stop at an ancestor already marked, since the walk that marked it went on to the
  // root.
  for (size_t w = 0; w < imagenet_word_count; ++w)
    if (seen[w])
      for (uint16_t u = imagenet_words[w].parent; u != no_word && !under[u]; u = imagenet_words[u].parent) under[u] = true;
  std::vector<Label> out;
  // A broad word with mass 0.25 gets 0.25 * 0.3 / 0.2 = 0.375; at 0.8 it would get 1.2, hence the
  // cap at 1.
  for (size_t w = 0; w < imagenet_word_count; ++w)
    if (seen[w] && !under[w])
      out.push_back({imagenet_words[w].text, static_cast<float>(std::min(mass[w] * classifier_threshold / cut(w), 1.0))});
  std::stable_sort(out.begin(), out.end(), [](const Label& a, const Label& b) { return a.confidence > b.confidence; });
  return out;
}

}  // namespace vorl::content
