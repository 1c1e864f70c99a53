// Reversing the batch a journal records: files moved back from wherever they are (their new
// names, or the names a batch that died had recorded, by identity), dates restored, journal
// deleted. A file whose old name a file from outside the batch has taken since goes to a numbered
// name beside it; a file that never moved counts as back already. An undo that cannot bring every
// file back keeps the journal, rewritten to those files alone.
#pragma once
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "base/error.h"
#include "lib/journal.h"
#include "lib/pending.h"

namespace vorl {

struct Restored {
  std::vector<std::pair<fs::path, fs::path>> moved;     // (where the file was, its old name)
  std::vector<std::pair<SplitPath, SplitPath>> numbered;  // (old name, taken: where the file is now)
  std::vector<fs::path> missing;                        // old names of files found nowhere
  std::vector<std::pair<fs::path, std::string>> undated;  // dates that could not be set, and why
  // Every file back under its old name (dates aside): only then is the journal gone.
  bool complete() const { return numbered.empty() && missing.empty(); }
};

// Brings every file of the journal's pairs back to its source, shallowest first, finding each one
// by the identity the record (or, for a batch that ended, its kept identities) holds for it, else
// by name: at its target, else at its source (for a batch that was cut short, a target that is
// another pair's source counts only when the source is empty). New temporary and numbered names are recorded in `pending` before they are used.
Result<Restored> restore(const Journal& journal, const Recorded& recorded, Pending* pending);

Result<Restored> undo(const fs::path& journal);

// The journal that undo should take next: that of a batch that died unfinished, else the newest
// undoable one. Records of dead batches that changed nothing to undo are cleared on the way: one
// without a journal, and one of a copy batch (its half-made copies are removed).
std::optional<fs::path> next_to_undo(const fs::path& history);

}  // namespace vorl
