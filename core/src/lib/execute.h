// Carrying a preview out: renames in groups (deepest first) through temporary names where needed,
// moves into an output folder or copies there, dates set afterwards, everything rolled back on a
// failure that is not skipped, and the batch journalled for undo.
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

using Pair = std::pair<fs::path, fs::path>;

struct Report {
  std::vector<Pair> renamed;                               // source and final path
  std::vector<std::pair<fs::path, std::string>> skipped;   // source and reason
  std::optional<fs::path> journal;
  size_t dated = 0;
};

struct RenameError {
  enum Kind { Conflicts, Io } kind;
  size_t count = 0;  // Conflicts
  Error io;          // Io
};
std::string display(const RenameError& e);

struct RenameOptions {
  std::atomic<size_t>* progress = nullptr;
  bool copy = false;
  bool skip_errors = false;
};

struct Failure {
  size_t index;
  Error error;
};

std::expected<Report, RenameError> rename_with(const std::vector<Item>& items, const fs::path& history,
                                               const RenameOptions& opts);
Result<std::vector<Failure>> execute_opts(const std::vector<Pair>& pairs, bool deepest_first,
                                          std::atomic<size_t>* progress, bool skip_errors);
Result<std::vector<Failure>> execute_flat(const std::vector<Pair>& group, std::atomic<size_t>* progress,
                                          bool skip_errors);
fs::path tmp_name(const fs::path& source, size_t position);
std::vector<fs::path> settle(const std::vector<Pair>& pairs);

}  // namespace vorl
