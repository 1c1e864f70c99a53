// The applied batches as the history lists them, one found by its id, and what undoing any one of
// them would do: where each of its files is now and the name it goes back to, unless a later batch
// moved some of the same files again (that batch has to be undone first).
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "lib/plan.h"

namespace vorl {

namespace fs = std::filesystem;

struct Batch {
  std::string id;  // the journal's file stem
  std::string when;  // local date and time it started, "YYYY-MM-DD HH:MM:SS", from the id
  size_t files = 0;  // files moved, copied or dated
  std::optional<fs::path> folder;  // the folder of its first file
  bool renamed = false, moved = false, copied = false, dated = false;
  bool cut_short = false;   // its process died before the batch ended
  bool unreadable = false;  // the journal cannot be read: nothing else is known
};

std::vector<Batch> batches(const fs::path& history);  // newest first
// What the batch did, in words: "renamed", "moved", "copied", "dates".
std::vector<std::string_view> deeds(const Batch& b);

// The journal of the batch with that id, or with the one id that begins with it.
Result<fs::path> find_batch(const fs::path& history, std::string_view id);

struct UndoPlan {
  // One item per file: from where it is now to the name it goes back to; Exists where another
  // file has taken that name since (undo leaves the file at a numbered name beside it).
  std::vector<Item> items;
  std::string later;              // the newest later batch that moved some of these files again
  std::vector<fs::path> blocked;  // this batch's files that it moved, by their names after this batch
};

Result<UndoPlan> plan_undo(const fs::path& history, const fs::path& journal);

}  // namespace vorl
