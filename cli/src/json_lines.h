// Output for scripts (--format json): one JSON object per line on standard output, one per item
// or batch and then one report object, which carries the version of this layout. docs/vorl.1
// describes every member; a member is only ever added within one version.
#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/batches.h"
#include "lib/plan.h"

namespace vorl::cli {

inline constexpr int kJsonVersion = 1;

// {"from", "to", "problem"} and, for a file that goes along with another, "companion_of".
nlohmann::ordered_json json_item(const Item& item, const SplitPath* companion_of = nullptr);
nlohmann::ordered_json json_batch(const Batch& batch);
// {"report": kind, "version": kJsonVersion} and the members given.
nlohmann::ordered_json json_report(const char* kind, nlohmann::ordered_json members = nlohmann::ordered_json::object());
// The object on one line; bytes that are not UTF-8 become U+FFFD.
std::string json_line(const nlohmann::ordered_json& j);

}  // namespace vorl::cli
