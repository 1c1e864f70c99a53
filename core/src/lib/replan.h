// A plan again with other new names (an edited plan, a plan with companion files added), checked
// as any plan is: each name on its own, the names against each other and against the disk.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "lib/plan.h"

namespace vorl {

// One name per item; nothing keeps that file as it is (no new name, no dates). Each other item
// keeps the dates it had planned.
std::vector<Item> replan(const std::vector<Item>& items, const std::vector<std::optional<std::string>>& names,
                         const std::optional<OutDir>& out);

}  // namespace vorl
