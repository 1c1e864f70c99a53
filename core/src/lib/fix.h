// --auto-fix: colliding targets get " 2", " 3", ... before the extension, first come first served.
#pragma once
#include <vector>

#include "lib/plan.h"

namespace vorl {

void resolve_conflicts_for(std::vector<Item>& items, bool copy);

}  // namespace vorl
