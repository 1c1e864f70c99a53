// A plan as a text for a person to edit: one line per file, its path and its new name with a tab
// between them, both escaped as the preview shows them (so a tab or line feed in a name survives
// and the tab between them is the only one on the line), and comment lines ("#") that explain the
// text and say under a line what is wrong with it. A line names its own file, so lines may be
// moved or deleted and never apply to another file.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/plan.h"

namespace vorl {

// notes: for each item what is wrong with its line (empty: nothing); unread: lines of an earlier
// text that named no file of the plan, with why, shown at the top.
std::string plan_text(const std::vector<Item>& items, const std::vector<std::string>& notes,
                      const std::vector<std::string>& unread = {});

struct ReadPlan {
  std::vector<std::optional<std::string>> names;  // per item; nothing when its line was deleted
  std::vector<std::string> unread;                // lines that name no file of the plan, with why
  size_t lines = 0;                               // lines that are not comments or blank
};

ReadPlan read_plan_text(std::string_view text, const std::vector<Item>& items);

// What a problem means, for a note under its line.
std::string problem_note(Problem p);

}  // namespace vorl
