// Companion files that go with a selected file (--sidecars): files of its folder with its stem and
// another extension (IMG_1.xmp, IMG_1.aae beside IMG_1.CR3), and files named after its whole name
// and ".xmp" (IMG_1.CR3.xmp). A companion takes its file's new stem (trip.xmp, trip.CR3.xmp), from
// the file's metadata, never its own.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "lib/plan.h"

namespace vorl {

// A plan in which each selected file may be followed by its companions.
struct GroupedPlan {
  std::vector<Item> items;
  std::vector<uint32_t> lead;  // for each item, the position of its selected file (its own, for one)
};

GroupedPlan ungrouped(std::vector<Item> items);

// Each selected file's companions, in the order of the files. A selected file that is itself a
// companion of another selected one (a sidecar of a selected photo) leaves the list: it goes with
// that file and is renamed once.
std::vector<std::vector<SplitPath>> take_companions(std::vector<SplitPath>& files);

// The plan of the selected files (item i is files[i]) with their companions after each, named
// after the file's new name and checked as any plan is. A file's problem stays its own: its
// companions then keep their names.
GroupedPlan with_companions(std::vector<Item> items, const std::vector<std::vector<SplitPath>>& companions,
                            const std::optional<OutDir>& out);

}  // namespace vorl
