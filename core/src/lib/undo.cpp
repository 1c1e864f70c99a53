#include "lib/undo.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "base/path.h"
#include "lib/execute.h"
#include "lib/numbered.h"
#include "platform/fs.h"

namespace vorl {

namespace {

// Removes the half-made copies of a copy batch that died: only names of its own hidden kind.
void clear_copies(const Recorded& recorded) {
  for (const auto& p : recorded.placed) {
    const fs::path at = p.at.path();
    if (!is_temp_name(at) || !platform::exists_nofollow(at)) continue;
    (void)(platform::status(at, platform::Link::Own).value_or(platform::Status{}).is_dir ? platform::remove_tree(at)
                                                                              : platform::remove_file(at));
  }
}

Error damaged(const fs::path& what, std::string_view why) {
  return make_error(fmt::format("the record of an unfinished batch names {}, {}; nothing was changed", paths::show(what), why));
}

}  // namespace

Result<Restored> restore(const Journal& journal, const Recorded& recorded, Pending* pending) {
  std::unordered_map<std::string, const SplitPath*> target_of;
  for (const auto& p : journal.pairs) target_of.emplace(p.first.text(), &p.second);
  // Where each file may be, newest record last. A record is only believed for files of the batch
  // and for names of the kinds a batch uses; the file is only moved when its identity matches. A
  // file that is not in the journal is one that a batch with --skip-errors left out of its final
  // journal, at its source: it is left alone.
  std::unordered_map<std::string, std::vector<const Placed*>> records;
  for (const auto& p : recorded.placed) {
    std::string source = p.source.text();
    auto target = target_of.find(source);
    if (target == target_of.end()) continue;
    if (p.at != *target->second && p.at != p.source) {
      const fs::path at = p.at.path();
      if (!is_temp_name(at) && !is_numbered(at, source)) return std::unexpected(damaged(at, "a name the batch never uses"));
    }
    records[std::move(source)].push_back(&p);
  }
  auto is_at = [](const fs::path& p, platform::FileId id) { return platform::file_id(p) == id; };
  auto locate = [&](const fs::path& source, const fs::path& target) -> std::optional<fs::path> {
    if (auto it = records.find(source.native()); it != records.end()) {
      const platform::FileId id = it->second.front()->id;
      for (auto r = it->second.rbegin(); r != it->second.rend(); ++r) {
        fs::path at = (*r)->at.path();
        if (is_at(at, id)) return at;
      }
      if (is_at(target, id)) return target;
      if (is_at(source, id)) return source;
      return std::nullopt;
    }
    // Nothing recorded. A batch records each file of a group before the group's first rename, so
    // in a batch cut short that file never moved: whatever is at its target is not its. (Only a
    // record of an older version lacks its direct renames: a file gone from its source may then be
    // at a target that is no other file's source.)
    if (recorded.began == Began::Batch) {
      if (platform::exists_nofollow(source)) return source;
      if (!target_of.contains(target.native()) && platform::exists_nofollow(target)) return target;
      return std::nullopt;
    }
    // A batch that ended: the file is at its target, or never moved.
    if (platform::exists_nofollow(target)) return target;
    if (platform::exists_nofollow(source)) return source;
    return std::nullopt;
  };

  // Shallowest source first: a folder is back under its old name before the files inside it.
  std::map<size_t, std::vector<size_t>> by_depth;
  for (size_t i = 0; i < journal.pairs.size(); ++i) by_depth[paths::depth(journal.pairs[i].first.path())].push_back(i);
  Restored out;
  size_t found = 0;
  for (const auto& [depth, members] : by_depth) {
    std::vector<Pair> moves;
    for (size_t i : members) {
      const fs::path source = journal.pairs[i].first.path(), target = journal.pairs[i].second.path();
      auto at = locate(source, target);
      if (!at) {
        // Another file at its new name is listed with the rest, not taken for nothing found.
        found += platform::exists_nofollow(target);
        out.missing.push_back(source);
        continue;
      }
      ++found;
      // Never moved, or back already. A file elsewhere goes back even when its old name is held:
      // by a file of this batch, that one moves away in the same renames; by another file, this
      // one is numbered beside it.
      if (*at != source) moves.emplace_back(std::move(*at), source);
    }
    if (moves.empty()) continue;
    Aftermath after;
    const ExecuteOptions opts{.when_taken = WhenTaken::Number, .pending = pending, .owner = Owner::Target, .after = &after};
    if (auto r = execute_flat(moves, opts); !r) return std::unexpected(std::move(r.error()));
    std::move(after.numbered.begin(), after.numbered.end(), std::back_inserter(out.numbered));
  }
  if (found == 0 && !journal.pairs.empty()) return std::unexpected(os_error(ENOENT));
  return out;
}

Result<Restored> undo(const fs::path& file) {
  auto journal = read_journal(file);
  if (!journal) return std::unexpected(journal.error());
  // A batch that died leaves its record; undo carries on in it, so that an undo that dies too is
  // finished by the next one.
  const fs::path record_path = pending_path(file);
  std::optional<Pending> pending;
  Recorded recorded{Began::Undo, {}};
  const bool had_record = platform::exists_nofollow(record_path);
  if (had_record) {
    auto lock = platform::try_lock(record_path);
    if (!lock) return std::unexpected(make_error("that batch is still running"));
    auto read = read_pending(record_path);
    if (!read) return std::unexpected(read.error());
    // The batch died in the middle of an append: its end goes before this undo appends its own.
    if (read->torn)
      if (auto r = platform::truncate_durable(*lock, read->whole); !r) return std::unexpected(r.error());
    recorded = std::move(*read);
    pending = Pending{record_path, std::move(*lock)};
  }
  if (journal->copy) {
    if (pending) {
      clear_copies(recorded);
      (void)platform::remove_file(record_path);
    }
    return std::unexpected(make_error(
        "that batch made copies; the originals are untouched, so delete the copies in Finder if you don't "
        "want them"));
  }
  // A batch that ended keeps the identities of its files beside its journal: only a file that is
  // one of them is moved. (A journal of an older version has none: its files go by name.)
  auto ids = read_ids(file);
  if (!ids) return std::unexpected(ids.error());
  if (*ids) recorded.placed.insert(recorded.placed.begin(), (*ids)->begin(), (*ids)->end());
  if (!pending) {
    auto started = start_pending(file, Began::Undo);
    if (!started) return std::unexpected(started.error());
    pending = std::move(*started);
  }
  std::vector<fs::path> where = settle(journal->pairs);
  auto back = restore(*journal, recorded, &*pending);
  if (!back) {
    // A record this undo started and never wrote to names nothing in use: it goes.
    auto now = read_pending(record_path);
    if (!had_record && now && now->placed.empty()) (void)platform::remove_file(record_path);
    return std::unexpected(back.error());
  }
  for (const auto& t : journal->times) {
    if (auto r = platform::set_times(t.path, t.created, t.modified); !r) back->undated.emplace_back(t.path, display(r.error()));
  }
  if (back->complete()) {
    // Its identities first: a journal left without them is undone by name, and there is nothing
    // left to undo; identities left without their journal could be taken for a later one's.
    if (auto r = write_ids(file, {}); !r) return std::unexpected(r.error());
    if (auto r = platform::remove_file(file); !r) return std::unexpected(r.error());
  } else {
    // What is not back stays journalled, and only that: the next undo tries those files again
    // (a numbered one from where it is now) and touches nothing else.
    Journal rest{.times = journal->times};
    for (const auto& [old, at] : back->numbered) rest.pairs.emplace_back(old, at);
    std::unordered_set<std::string> missing;
    for (const auto& m : back->missing) missing.insert(m.native());
    for (const auto& p : journal->pairs)
      if (missing.contains(p.first.text())) rest.pairs.push_back(p);
    if (auto r = write_journal(file, rest); !r) return std::unexpected(r.error());
    if (auto r = write_ids(file, ids_of(rest.pairs, recorded.placed)); !r) return std::unexpected(r.error());
  }
  if (platform::remove_file(record_path)) (void)platform::sync_dir(file.parent_path());

  back->moved.reserve(where.size());
  for (size_t i = 0; i < where.size(); ++i) back->moved.emplace_back(std::move(where[i]), journal->pairs[i].first.path());
  return back;
}

std::optional<fs::path> next_to_undo(const fs::path& history) {
  for (const auto& record_path : dead_batches(history)) {
    const fs::path file = journal_of(record_path);
    if (platform::exists_nofollow(file)) {
      auto journal = read_journal(file);
      if (!journal || !journal->copy) return file;  // undo says what is wrong with one it cannot read
    }
    auto lock = platform::try_lock(record_path);
    if (!lock) continue;
    if (auto placed = read_pending(record_path)) clear_copies(*placed);
    (void)platform::remove_file(record_path);
  }
  return last_undoable(history);
}

}  // namespace vorl
