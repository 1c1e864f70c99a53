// Journals of applied batches (one JSON file per batch in the history folder), the history listing
// and the choice of the batch that undo reverses.
#pragma once
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/time.h"
#include "lib/split_path.h"

namespace vorl {

namespace fs = std::filesystem;

struct JournalTimes {
  fs::path path;
  Instant created, modified;
};

struct Journal {
  std::vector<std::pair<SplitPath, SplitPath>> pairs;
  bool copy = false;
  std::vector<JournalTimes> times;
};

// Where the journal of a batch started at `started` goes: its local time, "%Y%m%d-%H%M%S%.6f.json".
fs::path journal_path(const fs::path& folder, Instant started);
// The name for the journal of a batch starting now, in the same layout: journal_path, unless that
// is no later than the newest journal in the folder (the clock was set back, or the hour repeats as
// daylight saving time ends), in which case the microsecond after the newest. The order of the
// names is thus the order of the batches, for undo and for any reader that sorts them.
fs::path fresh_journal_path(const fs::path& folder, Instant started);
// The name a microsecond after `file`'s, for when that one is taken (two batches in one microsecond).
fs::path next_journal_path(const fs::path& file);
// Written atomically and durably: a crash leaves the old journal or the new one, never a part.
Result<void> write_journal(const fs::path& file, const Journal& j);
// The bytes write_journal writes (which fail for a path that is not UTF-8), for a caller that
// writes a new journal itself.
Result<std::string> journal_bytes(const Journal& j);
Result<Journal> read_journal(const fs::path& file);
std::vector<fs::path> history(const fs::path& folder);  // newest first
std::optional<fs::path> last_undoable(const fs::path& folder);

}  // namespace vorl
