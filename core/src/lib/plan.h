// The preview: one Item per file with its target, planned dates and problem. The per-file work runs
// in parallel; the checks that compare items with each other and with the disk run after it.
#pragma once
#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "lib/listing.h"
#include "lib/pipeline.h"
#include "lib/split_path.h"

namespace vorl {

enum class Problem { Empty, Illegal, TooLong, Duplicate, Exists };
const char* problem_name(Problem p);

struct Item {
  SplitPath from, to;
  std::optional<FileTimes> times;
  std::optional<Problem> problem;
};

struct OutDir {
  fs::path dir;
  bool copy = false;
};

// New names from a CSV list, keyed by paths::normal of the file's path.
using NameMap = std::unordered_map<std::string, std::string>;

// progress, when given, counts the files whose names are made; listed, when given, has folders
// already listed (taken from it).
std::vector<Item> preview_to(std::vector<SplitPath> files, const Pipeline& pipeline,
                             const NameMap& names, const std::optional<OutDir>& out,
                             std::atomic<size_t>* progress = nullptr, Listings* listed = nullptr);

// Dates planned by the last Times step, or nothing when they would not change.
std::optional<FileTimes> new_times(Ctx& ctx, const Pipeline& pipeline);

// Problem of a name on its own (Empty, Illegal, TooLong), before comparing with others.
std::optional<Problem> name_problem(std::string_view name);
// Whether a new name is only an extension (".png") where the current one has a stem: it would hide
// the file, so the planner calls it Empty.
bool hides_name(std::string_view current, std::string_view name);

}  // namespace vorl
