// Split paths made from whole ones, for the lists of files, pairs and items that tests write out by
// hand.
#pragma once
#include <filesystem>
#include <initializer_list>
#include <utility>
#include <vector>

#include "lib/plan.h"
#include "lib/split_path.h"

namespace vorl::testing {

inline std::vector<SplitPath> split(std::initializer_list<std::filesystem::path> paths) {
  std::vector<SplitPath> out;
  for (const auto& p : paths) out.emplace_back(p);
  return out;
}

inline std::vector<std::pair<SplitPath, SplitPath>> split_pairs(
    std::initializer_list<std::pair<std::filesystem::path, std::filesystem::path>> pairs) {
  std::vector<std::pair<SplitPath, SplitPath>> out;
  for (const auto& [from, to] : pairs) out.emplace_back(from, to);
  return out;
}

// Items without planned dates or problems.
inline std::vector<Item> items(std::initializer_list<std::pair<std::filesystem::path, std::filesystem::path>> pairs) {
  std::vector<Item> out;
  for (const auto& [from, to] : pairs) out.push_back(Item{SplitPath(from), SplitPath(to), {}, {}});
  return out;
}

}  // namespace vorl::testing
