#include "content/labels.h"

#include <algorithm>
#include <cmath>

namespace vorl::content {

void add_label(std::vector<Label>& labels, Label l) {
  auto same = std::find_if(labels.begin(), labels.end(), [&](const Label& o) { return o.name == l.name; });
  if (same == labels.end())
    labels.push_back(std::move(l));
  else
    same->confidence = std::max(same->confidence, l.confidence);
}

std::optional<std::string> join_labels(std::vector<Label> labels) {
  std::erase_if(labels, [](const Label& l) { return !(l.confidence > 0.3f); });
  if (labels.empty()) return std::nullopt;
  // A total order on floats, so a NaN cannot break the sort; it was dropped above anyway.
  std::stable_sort(labels.begin(), labels.end(), [](const Label& a, const Label& b) {
    return std::strong_order(b.confidence, a.confidence) < 0;
  });
  std::string out;
  for (const Label& l : labels) {
    if (!out.empty()) out += ' ';
    for (char c : l.name) out += c == '_' ? ' ' : c;
  }
  return out;
}

}  // namespace vorl::content
