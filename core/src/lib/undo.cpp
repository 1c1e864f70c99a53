#include "lib/undo.h"

#include "lib/execute.h"
#include "lib/journal.h"
#include "platform/fs.h"

namespace vorl {

Result<std::vector<std::pair<fs::path, fs::path>>> undo(const fs::path& file) {
  auto journal = read_journal(file);
  if (!journal) return std::unexpected(journal.error());
  if (journal->copy) {
    return std::unexpected(make_error(
        "that batch made copies; the originals are untouched, so delete the copies in Finder if you don't "
        "want them"));
  }
  std::vector<fs::path> where = settle(journal->pairs);
  std::vector<Pair> back;  // the journal's pairs, turned round (moved, not copied: a batch may be large)
  back.reserve(journal->pairs.size());
  for (auto& [from, to] : journal->pairs) back.emplace_back(std::move(to), std::move(from));
  // Shallowest first: a renamed folder goes back before the files inside it.
  if (auto r = execute_opts(back, false, nullptr, false); !r) return std::unexpected(r.error());
  for (const auto& t : journal->times) (void)platform::set_times(t.path, t.created, t.modified);
  if (auto r = platform::remove_file(file); !r) return std::unexpected(r.error());

  std::vector<Pair> out;
  out.reserve(where.size());
  for (size_t i = 0; i < where.size(); ++i) out.emplace_back(std::move(where[i]), std::move(back[i].second));
  return out;
}

}  // namespace vorl
