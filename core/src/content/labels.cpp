#include "content/labels.h"

#include <algorithm>
#include <cmath>
#include <ranges>
#include <string_view>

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
  // Two engines may name one thing with and without a qualifier ("pickup truck", "truck"): a word
  // already in the name is not repeated.
  std::string out;
  std::vector<std::string> said;
  for (const Label& l : labels) {
    std::string name = l.name;
    std::replace(name.begin(), name.end(), '_', ' ');
    for (std::string_view word : std::views::split(std::string_view(name), ' ') | std::views::transform([](auto r) {
           return std::string_view(r.begin(), r.end());
         })) {
      if (word.empty() || std::find(said.begin(), said.end(), word) != said.end()) continue;
      if (!out.empty()) out += ' ';
      out += word;
      said.emplace_back(word);
    }
  }
  return out;
}

}  // namespace vorl::content
