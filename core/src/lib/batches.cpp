/*
 * Turns the journals in the history folder into summaries of past batches, finds one by its id and
 * works out how to undo it. The journal's file stem serves as the id throughout. Planning an undo
 * first settles where the batch's files ended up, then compares those paths with the later
 * journals. A later batch that touched any of them ends the plan with the blocked files; otherwise
 * each file gets an item leading back to its old name. Nothing here moves a file.
 */
#include "lib/batches.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "base/path.h"
#include "lib/execute.h"
#include "lib/journal.h"
#include "lib/pending.h"
#include "platform/fs.h"

namespace vorl {

namespace {

std::string stem_of(const fs::path& journal) { return journal.stem().native(); }

// "YYYYMMDD-HHMMSS…" as "YYYY-MM-DD HH:MM:SS"; empty for a name of another shape.
std::string when_of(std::string_view id) {
  // The length test comes first, so the iterators never run past the end of a short id.
  auto digits = [&](size_t from, size_t n) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return id.size() >= from + n && std::all_of(id.begin() + from, id.begin() + from + n, digit);
  };
  // Only the shape is tested, not the ranges: "20240131-235959-7" gives "2024-01-31 23:59:59", but
  // month 13 would pass too.
  if (!digits(0, 8) || id.size() < 15 || id[8] != '-' || !digits(9, 6)) return "";
  return fmt::format("{}-{}-{} {}:{}:{}", id.substr(0, 4), id.substr(4, 2), id.substr(6, 2), id.substr(9, 2),
                     id.substr(11, 2), id.substr(13, 2));
}

// The folder part in normal form, or the normal form of an empty path where there is no parent, so
// that two spellings of one folder compare equal.
std::string parent_key(const fs::path& p) { return paths::normal(paths::parent(p).value_or("")); }

// The paths a batch named, and every folder above them, by their normal text: two batches touch
// the same file when a path of one is a path of the other, or lies inside one, or holds one.
struct Touched {
  std::unordered_map<std::string, fs::path> paths;  // normal text: the name after the batch
  std::unordered_set<std::string> above;

  // The first name shown for a path wins. The climb may stop at a folder already in the set,
  // because whoever inserted it went on to insert the folders above it.
  void add(const fs::path& p, const fs::path& shown) {
    paths.try_emplace(paths::normal(p), shown);
    for (auto up = paths::parent(p); up && !up->empty(); up = paths::parent(*up)) {
      if (!above.insert(paths::normal(*up)).second) break;
    }
  }
  // This batch's files that p touches.
  void hit_by(const fs::path& p, std::vector<fs::path>& out) const {
    // One path can match in several ways and append the same file more than once; the caller
    // removes duplicates.
    const std::string key = paths::normal(p);
    if (auto it = paths.find(key); it != paths.end()) out.push_back(it->second);
    // The scan over all paths runs only when p is known to be a folder above one of them.
    if (above.contains(key)) {
      for (const auto& [k, shown] : paths)
        if (paths::strictly_inside(k, key)) out.push_back(shown);
    }
    for (auto up = paths::parent(p); up && !up->empty(); up = paths::parent(*up)) {
      if (auto it = paths.find(paths::normal(*up)); it != paths.end()) out.push_back(it->second);
    }
  }
};

}  // namespace

std::vector<Batch> batches(const fs::path& history) {
  std::unordered_set<std::string> dead;
  for (const auto& record : dead_batches(history)) dead.insert(journal_of(record).native());
  std::vector<Batch> out;
  for (auto& file : vorl::history(history)) {
    Batch b{.id = stem_of(file)};
    b.when = when_of(b.id);
    b.cut_short = dead.contains(file.native());
    auto j = read_journal(file);
    if (!j) {
      // The batch stays in the list with its id, time and cut-short mark, so an unreadable journal
      // is not hidden.
      b.unreadable = true;
      out.push_back(std::move(b));
      continue;
    }
    std::unordered_set<std::string> sources;
    for (const auto& [from, to] : j->pairs) {
      sources.insert(from.text());
      // A file that changed both folder and name counts as moved only; one batch can still be both
      // moved and renamed through different files.
      if (j->copy) b.copied = true;
      else if (parent_key(from.path()) != parent_key(to.path())) b.moved = true;
      else b.renamed = true;
    }
    b.dated = !j->times.empty();
    b.files = j->pairs.size();
    // A file both renamed and dated counts once: pairs from a and c with dates for a and e give 2
    // + 1 = 3.
    for (const auto& t : j->times) b.files += !sources.contains(t.path.native());
    if (!j->pairs.empty()) b.folder = paths::parent(j->pairs.front().first.path()).value_or("");
    else if (!j->times.empty()) b.folder = paths::parent(j->times.front().path).value_or("");
    out.push_back(std::move(b));
  }
  return out;
}

std::vector<std::string_view> deeds(const Batch& b) {
  std::vector<std::string_view> out;
  // The words are string literals, so the returned views stay valid after b is gone.
  for (auto [on, word] :
       {std::pair{b.renamed, "renamed"}, {b.moved, "moved"}, {b.copied, "copied"}, {b.dated, "dates"}})
    if (on) out.push_back(word);
  return out;
}

Result<fs::path> find_batch(const fs::path& history, std::string_view id) {
  std::vector<fs::path> found;
  for (auto& file : vorl::history(history)) {
    const std::string stem = stem_of(file);
    // An exact id wins at once, even where longer ids begin with the same text.
    if (stem == id) return file;
    // Every stem starts with an empty text, so an empty id is kept from matching them all.
    if (!id.empty() && stem.starts_with(id)) found.push_back(std::move(file));
  }
  if (found.size() == 1) return found.front();
  if (found.empty()) return std::unexpected(make_error(fmt::format("no batch {} in the history", paths::shown(id))));
  std::string ids;
  for (const auto& f : found) ids += (ids.empty() ? "" : ", ") + stem_of(f);
  return std::unexpected(make_error(fmt::format("{} names several batches: {}", paths::shown(id), ids)));
}

Result<UndoPlan> plan_undo(const fs::path& history, const fs::path& journal) {
  auto j = read_journal(journal);
  if (!j) return std::unexpected(j.error());
  if (j->copy) {
    return std::unexpected(make_error("that batch made copies; the originals are untouched, so delete the copies in "
                                      "Finder if you don't want them"));
  }
  UndoPlan plan;
  // Parallel to j->pairs: where[i] is the place of pair i's file once the batch's folder renames
  // have carried it along.
  const std::vector<fs::path> where = settle(j->pairs);
  // Later batches come before this one, newest first: the newest that touched these files is the
  // one to undo first.
  std::optional<Touched> ours;
  for (const auto& file : vorl::history(history)) {
    if (file == journal) break;
    auto later = read_journal(file);
    // A batch that copied moved nothing: its copies are new files, and undo never overwrites one.
    if (!later || later->copy) continue;
    // Built at the first later batch that needs comparing, so undoing the newest batch skips this
    // work.
    if (!ours) {
      ours.emplace();
      for (size_t i = 0; i < j->pairs.size(); ++i) {
        // Old name, recorded target and settled place all lead to the settled place, so a later
        // batch is caught whichever of them it used.
        ours->add(j->pairs[i].first.path(), where[i]);
        ours->add(j->pairs[i].second.path(), where[i]);
        ours->add(where[i], where[i]);
      }
      for (const auto& t : j->times) ours->add(t.path, t.path);
    }
    std::vector<fs::path> hit;
    for (const auto& [from, to] : later->pairs) {
      ours->hit_by(from.path(), hit);
      ours->hit_by(to.path(), hit);
    }
    for (const auto& t : later->times) ours->hit_by(t.path, hit);
    if (hit.empty()) continue;
    plan.later = stem_of(file);
    std::sort(hit.begin(), hit.end());
    hit.erase(std::unique(hit.begin(), hit.end()), hit.end());
    // The plan returns without items here: a filled blocked list means there is nothing to carry
    // out yet.
    plan.blocked = std::move(hit);
    return plan;
  }

  std::unordered_set<std::string> leaving;  // names this undo moves files away from
  // After a swap of a and b, undo finds both old names occupied, but by files that are leaving
  // themselves, so neither counts as taken.
  for (const auto& w : where) leaving.insert(paths::normal_text(w.native()));
  plan.items.reserve(j->pairs.size());
  for (size_t i = 0; i < j->pairs.size(); ++i) {
    Item item{.from = SplitPath(where[i]), .to = j->pairs[i].first};
    const std::string back = paths::normal_text(item.to.text());
    if (!leaving.contains(back) && platform::exists_nofollow(item.to.path())) item.problem = Problem::Exists;
    plan.items.push_back(std::move(item));
  }
  return plan;
}

}  // namespace vorl
