// Image labels as the engines give them, and the rule that turns them into words.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace vorl::content {

struct Label {
  std::string name;  // may hold underscores (sports_equipment)
  float confidence = 0;  // 0 to 1
};

// Adds l to labels, or where one of that name is there already, keeps that one's place and the
// better confidence: several engines may see the same thing.
void add_label(std::vector<Label>& labels, Label l);

// Keeps labels above 0.3, highest confidence first (equal ones in the given order), with
// underscores as spaces, joined by single spaces, each word once; nothing when none is kept.
std::optional<std::string> join_labels(std::vector<Label> labels);

}  // namespace vorl::content
