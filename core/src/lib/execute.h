// Carrying a preview out: renames in groups (deepest first) through temporary names where needed,
// moves into an output folder or copies there, dates set afterwards, everything rolled back on a
// failure that is not skipped, and the batch journalled for undo. While it runs, the temporary
// names are recorded beside the journal before they are used (lib/pending), so that a batch that
// dies at any instant can be put back by undo.
#pragma once
#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/error.h"
#include "lib/plan.h"

namespace vorl {

using Pair = std::pair<SplitPath, SplitPath>;

struct Report {
  std::vector<Pair> renamed;                               // source and final path
  std::vector<std::pair<fs::path, std::string>> skipped;   // source and reason
  std::optional<fs::path> journal;
  size_t dated = 0;
  bool stopped = false;  // SIGINT or SIGTERM: the pairs not renamed are left out, as they were
};

struct RenameError {
  enum Kind { Conflicts, Io } kind;
  size_t count = 0;  // Conflicts
  Error io;          // Io
  // Io after changes that could not all be rolled back: files left under numbered names because
  // another file took their old one (old name, where the file is), and whether undo must finish
  // the rest (the journal and its unfinished-batch record are kept for it).
  std::vector<Pair> numbered;
  bool needs_undo = false;
};
std::string display(const RenameError& e);

struct RenameOptions {
  std::atomic<size_t>* progress = nullptr;
  bool copy = false;
  bool skip_errors = false;
  std::optional<Instant> started;  // when the batch began, for its journal's name; now() unless given
};

struct PairFailure {
  size_t index;
  Error error;
};

struct Pending;

enum class OnError { Stop, Skip };  // Skip: files that are missing, locked or read-only stay behind
// A target taken by a file of no pair: an error, or the file goes to the first free numbered name
// beside it ("name 2.ext"), as undo does so that no file of a batch stays hidden.
enum class WhenTaken { Fail, Number };
// Which path of each pair is the file's name before the batch: what the recovery record keys on.
enum class Owner { Source, Target };
// What SIGINT and SIGTERM (platform::stop_on_signals) do to a run: nothing until it ends, or stop it
// cleanly: the group in progress goes back (or, past its first phase, is finished), earlier ones stay.
enum class OnSignal { Finish, Stop };

// What a run leaves for its caller beyond the result.
struct Aftermath {
  bool unclean = false;          // a rollback rename failed: files may be away from their names
  std::vector<Pair> numbered;    // (owner name, numbered name) of files that found their target taken
};

// execute_opts runs the deepest folder level first (a file is renamed before the folder that
// holds it); execute_flat runs one level, which its caller picks.
struct ExecuteOptions {
  std::atomic<size_t>* progress = nullptr;
  OnError on_error = OnError::Stop;
  WhenTaken when_taken = WhenTaken::Fail;
  Pending* pending = nullptr;  // temporary and numbered names are recorded here before use
  Owner owner = Owner::Source;
  Aftermath* after = nullptr;
  OnSignal on_signal = OnSignal::Finish;
};

std::expected<Report, RenameError> rename_with(const std::vector<Item>& items, const fs::path& history,
                                               const RenameOptions& opts);
Result<std::vector<PairFailure>> execute_opts(const std::vector<Pair>& pairs, const ExecuteOptions& opts);
Result<std::vector<PairFailure>> execute_flat(const std::vector<Pair>& group, const ExecuteOptions& opts);
SplitPath tmp_name(const SplitPath& source, size_t position);
std::vector<fs::path> settle(const std::vector<Pair>& pairs);

}  // namespace vorl
