// CSV name lists: rows of old name (or path) and new name, looked up for the files of a run.
#pragma once
#include <filesystem>
#include <string_view>
#include <vector>

#include "lib/plan.h"

namespace vorl {

NameMap csv_names(std::string_view text, const std::vector<SplitPath>& files);

}  // namespace vorl
