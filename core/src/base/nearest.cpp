/*
 * Scores each choice against the word with an edit-distance table and keeps the best one under a
 * limit that grows with the word's length.
 */
#include "base/nearest.h"

#include <algorithm>
#include <vector>

namespace vorl {

namespace {

// Optimal string alignment distance, on bytes (the words compared are ASCII).
size_t edits(std::string_view a, std::string_view b) {
  // at(i, j) compares the first i bytes of a with the first j of b; row and column 0 stand for
  // empty prefixes.
  const size_t w = b.size() + 1;
  std::vector<size_t> d((a.size() + 1) * w);
  auto at = [&](size_t i, size_t j) -> size_t& { return d[i * w + j]; };
  for (size_t i = 0; i <= a.size(); ++i) at(i, 0) = i;
  for (size_t j = 0; j <= b.size(); ++j) at(0, j) = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + (a[i - 1] != b[j - 1])});
      // "form" to "from" costs at(1, 1) + 1 = 1 here, against 2 by substitution.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
    }
  return at(a.size(), b.size());
}

}  // namespace

std::optional<std::string_view> nearest(std::string_view word, std::span<const std::string_view> choices) {
  std::optional<std::string_view> best;
  if (word.size() < 4) return best;  // "-n" is one edit from "-h" and from "-r", and means neither
  // One above the edits allowed, as the test below is strict: 4 to 7 bytes allow one, 8 allow two.
  // On a tie the earlier choice stays.
  size_t best_edits = std::max<size_t>(1, word.size() / 4) + 1;
  for (std::string_view c : choices)
    if (size_t e = edits(word, c); e < best_edits) best = c, best_edits = e;
  return best;
}

std::string listed(std::span<const std::string_view> choices) {
  std::string out;
  for (std::string_view c : choices) out.append(out.empty() ? "" : ", ").append(c);
  return out;
}

}  // namespace vorl
