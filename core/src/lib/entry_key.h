// When two paths name the same entry: as they are in folders that tell case apart, ignoring case in
// folders that do not (so "Photo" and "photo" are one name on vfat, two on ext4).
#pragma once
#include <filesystem>
#include <string>

#include "lib/split_path.h"

namespace vorl {

enum class CaseRule { Exact, Fold };

CaseRule case_rule(const std::filesystem::path& folder);  // probed once per folder and run
std::string entry_key(const std::filesystem::path& p, CaseRule rule);
std::string entry_key(const SplitPath& p, CaseRule rule);
std::string entry_key(const std::filesystem::path& p);  // by the rule of the path's folder

}  // namespace vorl
