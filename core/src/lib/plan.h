// The preview: one Item per file with its target, planned dates and problem. The per-file work runs
// in parallel; the checks that compare items with each other and with the disk run after it.
#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "lib/kept_table.h"
#include "lib/listing.h"
#include "lib/pipeline.h"
#include "lib/split_path.h"

namespace vorl {

enum class Problem : uint8_t { Empty, Illegal, TooLong, Duplicate, Exists };
const char* problem_name(Problem p);

// 40 bytes: a batch of a million files holds a million of them. Dates are kept aside, since most
// batches plan none.
struct Item {
  SplitPath from, to;
  std::optional<Problem> problem;
  uint32_t dated = 0;  // 1 + the planned dates' number in planned_dates; 0: none

  std::optional<FileTimes> times() const {
    if (!dated) return std::nullopt;
    return planned_dates[dated - 1];
  }
  void set_times(const std::optional<FileTimes>& t) { dated = t ? planned_dates.add(*t) + 1 : 0; }

  static KeptTable<FileTimes> planned_dates;
};
static_assert(sizeof(Item) <= 40);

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
