/*
 * Builds strings for comparing paths: the folder's case rule picks between a case-folded key and
 * the normal form.
 */
#include "lib/entry_key.h"

#include "base/path.h"
#include "platform/fs.h"

namespace vorl {

CaseRule case_rule(const std::filesystem::path& folder) {
  return platform::folds_case(folder) ? CaseRule::Fold : CaseRule::Exact;
}

std::string entry_key(const std::filesystem::path& p, CaseRule rule) {
  return rule == CaseRule::Fold ? paths::key(p) : paths::normal(p);
}

std::string entry_key(const SplitPath& p, CaseRule rule) {
  return rule == CaseRule::Fold ? paths::key(p.path()) : paths::normal_text(p.text());
}

std::string entry_key(const std::filesystem::path& p) {
  // A path without a parent is judged by the rule of the empty path.
  auto up = paths::parent(p);
  return entry_key(p, case_rule(up ? *up : std::filesystem::path()));
}

}  // namespace vorl
