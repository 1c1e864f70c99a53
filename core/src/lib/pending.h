// The record a batch keeps beside its journal while it runs ("<journal stem>.pending"): the
// temporary and fallback names it is about to use, each written to disk before the name is used,
// with the identity of the file that will be there. It is held locked for the batch's lifetime and
// removed when the batch ends, so one found unlocked belongs to a batch whose process died.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "lib/split_path.h"
#include "platform/fs.h"

namespace vorl {

namespace fs = std::filesystem;

// The file that the batch found at `source` may now be at `at` (it is there when `id` matches).
// Split paths: a batch notes every file, and a whole path each would cost more than its rename.
struct Placed {
  SplitPath source, at;
  platform::FileId id;
};

struct Pending {
  fs::path path;
  platform::Locked lock;
  std::vector<Placed> noted;  // what this process appended, in order: no need to read it back
  std::string appended;       // the same, as written after the header
};

// Who started the record: a batch (its journal lists moves that may not all have happened) or the
// undo of a batch that had ended (every move of its journal happened).
enum class Began { Batch, Undo };

struct Recorded {
  Began began = Began::Batch;
  std::vector<Placed> placed;
  uint64_t whole = 0;  // bytes up to the end of the last whole append
  bool torn = false;   // an append cut short follows them
};

fs::path pending_path(const fs::path& journal);
fs::path journal_of(const fs::path& pending);
// Creates the record, locked, before anything of the batch changes.
Result<Pending> start_pending(const fs::path& journal, Began began);
// One durable append; the names may be used once it returns (and are kept in `noted`).
Result<void> record(Pending& p, std::vector<Placed> placed);
// Everything recorded, in order. A torn last append is dropped (its names were never used); any
// other damage is an error that says what is wrong. Whoever carries on in a record with a torn
// append cuts it off first (with truncate_durable, to `whole`): bytes appended after it would make
// the record unreadable.
Result<Recorded> read_pending(const fs::path& path);
// The identities of a finished batch's files at their new names, one entry a pair of its journal
// (source, target, identity), kept beside the journal ("<journal stem>.ids", which no reader of
// journals lists) so that undo moves only the batch's own files. Written whole and durably.
fs::path ids_path(const fs::path& journal);
// The entries for `pairs` from what is known of their files (the first entry of each source).
std::vector<Placed> ids_of(const std::vector<std::pair<SplitPath, SplitPath>>& pairs, const std::vector<Placed>& known);
// Removes the file where there are no entries (a journal of that name must not inherit old ones).
Result<void> write_ids(const fs::path& journal, const std::vector<Placed>& ids);
// write_ids of ids_of(pairs, p.noted). Where each file went straight to its target as noted (the
// usual batch), those are p's appends as written, which go out as they are.
Result<void> write_ids(const fs::path& journal, const std::vector<std::pair<SplitPath, SplitPath>>& pairs,
                       const Pending& p);
// Nothing for a journal without them (written by an older version, or the batch made copies).
Result<std::optional<std::vector<Placed>>> read_ids(const fs::path& journal);

// Unfinished records in the history folder whose batch is no longer running, newest first.
std::vector<fs::path> dead_batches(const fs::path& history);

// A fresh hidden temporary name (a name only, unique to this process and instant) for the file at
// `position` of a batch, and whether a name is one.
std::string temp_name(size_t position);
bool is_temp_name(const fs::path& p);

}  // namespace vorl
