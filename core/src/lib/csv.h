// CSV name lists: rows of old name (or path) and new name, looked up for the files of a run.
#pragma once
#include <filesystem>
#include <string_view>
#include <vector>

#include "lib/plan.h"

namespace vorl {

NameMap csv_names(std::string_view text, const std::vector<SplitPath>& files);

// The lines that are not one old,new pair, as (number from 1, fields): a line of one field is passed
// over and fields past the second are not read. Blank lines are not counted.
std::vector<std::pair<size_t, size_t>> odd_rows(std::string_view text);

}  // namespace vorl
