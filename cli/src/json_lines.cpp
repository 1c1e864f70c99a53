/*
 * Builds the output for scripts as ordered JSON objects, whose members keep the order they were
 * added in; json_line turns one into text.
 */
#include "json_lines.h"

namespace vorl::cli {

using json = nlohmann::ordered_json;

json json_item(const Item& item, const SplitPath* companion_of) {
  // The problem starts as null so that the member is there for an item without one too.
  json j{{"from", item.from.text()}, {"to", item.to.text()}, {"problem", nullptr}};
  if (item.problem) j["problem"] = problem_name(*item.problem);
  if (companion_of) j["companion_of"] = companion_of->text();
  return j;
}

json json_batch(const Batch& b) {
  json did = json::array();
  for (auto word : deeds(b)) did.push_back(word);
  json j{{"id", b.id}, {"time", b.when}, {"files", b.files}, {"folder", nullptr}, {"did", did},
         {"cut_short", b.cut_short}, {"readable", !b.unreadable}};
  if (b.folder) j["folder"] = b.folder->native();
  return j;
}

json json_report(const char* kind, json members) {
  json j{{"report", kind}, {"version", kJsonVersion}};
  // A given member named "report" or "version" would replace the one set above.
  j.update(members);
  return j;
}

std::string json_line(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace) + "\n"; }

}  // namespace vorl::cli
