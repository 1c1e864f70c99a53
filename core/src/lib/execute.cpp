#include "lib/execute.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <deque>
#include <functional>
#include <map>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "base/path.h"
#include "lib/beside.h"
#include "lib/entry_key.h"
#include "lib/journal.h"
#include "lib/numbered.h"
#include "lib/parallel_plugin.h"
#include "lib/pending.h"
#include "lib/undo.h"
#include "platform/fs.h"
#include "platform/plugin.h"

namespace vorl {

namespace {

void bump(std::atomic<size_t>* progress) {
  if (progress) progress->fetch_add(1, std::memory_order_relaxed);
}

// Errors that leave one file behind instead of stopping the batch: the file vanished, is locked
// or is not ours to rename, or its volume is read-only.
bool skippable(const Error& e) {
  return e.code == EPERM || e.kind == ErrKind::NotFound || e.kind == ErrKind::Permission ||
         e.kind == ErrKind::ReadOnly;
}

// A stop asked for by SIGINT or SIGTERM: the group in progress goes back, what is done stays.
// Rollbacks and recovery are never stopped.
bool stop_asked(const ExecuteOptions& opts) {
  return opts.on_signal == OnSignal::Stop && platform::stop_signal() != 0;
}
Error interrupted() { return os_error(EINTR); }

// The error of a failed move to `to`: an occupied target is reported as such, whatever else the
// system found wrong first.
Error move_error(Error e, const fs::path& to) {
  if (e.kind != ErrKind::AlreadyExists && platform::exists_nofollow(to)) return platform::already_exists(to);
  return e;
}

// ---- copies ----------------------------------------------------------------------------------

Result<void> remove_copy(const fs::path& p, bool folder) {
  return folder ? platform::remove_tree(p) : platform::remove_file(p);
}

// Each copy is made under a hidden temporary name (recorded first, so that one cut short by a
// crash is found and removed) and then renamed into place without replacing anything: no copy
// is ever half-written under its visible name.
Result<std::vector<PairFailure>> copy_all(const std::vector<Pair>& pairs, const ExecuteOptions& opts) {
  std::vector<fs::path> tmp(pairs.size());
  std::vector<Placed> placed;
  for (size_t i = 0; i < pairs.size(); ++i) {
    const SplitPath at = tmp_name(pairs[i].second, i);
    tmp[i] = at.path();
    placed.push_back({pairs[i].first, at, {}});
  }
  if (opts.pending) {
    if (auto r = record(*opts.pending, std::move(placed)); !r) return std::unexpected(std::move(r.error()));
  }
  std::vector<PairFailure> failures;
  std::vector<std::pair<fs::path, bool>> made;  // copy and whether it is a folder
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (stop_asked(opts)) {  // the copies made so far stay, journalled
      for (; i < pairs.size(); ++i) failures.push_back({i, interrupted()});
      break;
    }
    const fs::path from = pairs[i].first.path(), to = pairs[i].second.path();
    bool folder = false;
    Result<void> r;
    if (platform::exists_nofollow(to)) {
      r = std::unexpected(platform::already_exists(to));
    } else {
      folder = platform::is_dir(from);
      r = folder ? platform::copy_tree(from, tmp[i]) : platform::copy_file(from, tmp[i]);
      if (r) {
        r = platform::rename_noreplace(tmp[i], to);
        if (!r) (void)remove_copy(tmp[i], folder);
      }
    }
    if (r) {
      made.emplace_back(to, folder);
      bump(opts.progress);
      continue;
    }
    if (opts.on_error == OnError::Skip) {
      failures.push_back({i, std::move(r.error())});
      continue;
    }
    for (auto it = made.rbegin(); it != made.rend(); ++it) (void)remove_copy(it->first, it->second);
    return std::unexpected(std::move(r.error()));
  }
  return failures;
}

}  // namespace

std::string display(const RenameError& e) {
  if (e.kind == RenameError::Conflicts) return fmt::format("{} file(s) have conflicts; nothing renamed", e.count);
  return display(e.io);
}

SplitPath tmp_name(const SplitPath& source, size_t position) {
  const std::string name = temp_name(position);
  return source.plain() ? SplitPath(source.dir, name) : SplitPath(paths::with_file_name(source.path(), name));
}

namespace {

// A path as a key for "is this the same entry": the folder part (interned, so compared by address)
// and the name. Where the path is in normal form and its folder compares names as they are, that
// is the path itself; otherwise it is entry_key's text, taken apart at its last slash.
struct Key {
  KeptFolder dir;
  std::string_view name;
  bool operator==(const Key&) const = default;
};

// entry_key for many paths, the folder's case rule asked once for each run of paths in one folder.
struct EntryKeys {
  std::optional<KeptFolder> dir;
  CaseRule rule = CaseRule::Exact;
  std::deque<std::string> made;

  Key operator()(const SplitPath& p) {
    if (!p.named()) return of_text(entry_key(p.path()));
    if (p.dir != dir) {
      dir = p.dir;
      auto parent = paths::parent(p.path());
      rule = case_rule(parent ? *parent : fs::path());
    }
    if (rule == CaseRule::Exact && p.normal()) return {p.dir, p.name()};
    return of_text(entry_key(p, rule));
  }
  Key of_text(std::string key) {
    const std::string& kept = made.emplace_back(std::move(key));
    const size_t slash = kept.rfind('/');
    if (slash == std::string::npos) return {intern_folder(""), kept};
    return {intern_folder(std::string_view(kept).substr(0, slash + 1)), std::string_view(kept).substr(slash + 1)};
  }
};

// The set of a group's source keys, open addressing over one array: a batch of a million files
// asks it two million times, and a node per key would cost more than the renames' own bookkeeping.
// A slot holds the high half of its key's hash above the key's index + 1 (0 when free), so a key
// that is not there is seldom compared with one that is, and the array stays small: fresh memory
// costs its page faults. Callers going through many keys ask for the slot of a key some turns
// ahead (`prefetch`), so that the reads from memory overlap instead of waiting one after another.
class KeySet {
 public:
  static constexpr size_t kAhead = 16;
  explicit KeySet(const std::vector<Key>& keys) : keys_(keys), slots_(std::bit_ceil(std::max<size_t>(16, keys.size() * 2))) {
    for (size_t i = 0; i < keys.size(); ++i) {
      if (i + kAhead < keys.size()) prefetch(keys[i + kAhead]);
      const uint64_t h = hash(keys[i]);
      size_t at = find(keys[i], h);
      if (slots_[at] == 0) slots_[at] = (h & kTag) | (i + 1);
    }
  }
  bool contains(const Key& k) const { return slots_[find(k, hash(k))] != 0; }
  // The position of k among the keys given (its first, where it is there more than once).
  std::optional<size_t> index(const Key& k) const {
    const uint64_t slot = slots_[find(k, hash(k))];
    if (slot == 0) return std::nullopt;
    return (slot & 0xFFFFFFFF) - 1;
  }
  void prefetch(const Key& k) const { __builtin_prefetch(&slots_[hash(k) & (slots_.size() - 1)]); }

 private:
  static constexpr uint64_t kTag = ~uint64_t{0xFFFFFFFF};
  static uint64_t hash(const Key& k) {
    return std::hash<std::string_view>()(k.name) ^ std::hash<KeptFolder>()(k.dir);
  }
  // The slot holding k, or the free slot where it would go.
  size_t find(const Key& k, uint64_t h) const {
    const size_t mask = slots_.size() - 1;
    size_t at = h & mask;
    for (; slots_[at] != 0; at = (at + 1) & mask) {
      if ((slots_[at] & kTag) == (h & kTag) && keys_[(slots_[at] & 0xFFFFFFFF) - 1] == k) break;
    }
    return at;
  }
  const std::vector<Key>& keys_;
  std::vector<uint64_t> slots_;
};

// The number of components of p, counted from its text where it is in normal form.
size_t depth_of(const SplitPath& p) {
  if (!p.normal()) return paths::depth(p.path());
  return static_cast<size_t>(std::count(p.dir->begin(), p.dir->end(), '/')) + 1;
}

// How each pair of a group goes. A pair whose target is none of the group's sources (case ignored
// where the folder ignores it, which there covers a change of case only) and lies inside none of
// them cannot be blocked or moved by another pair of the group: it goes straight to its target.
// Swaps, cycles, chains and case changes where case is ignored go through temporary names. A pair
// that stays in one folder lying inside no source renames within that folder held open: the
// group's renames never move it.
struct Routes {
  std::vector<char> direct, steady;
};

Routes routes(const std::vector<Pair>& group, const std::vector<size_t>& depths) {
  EntryKeys key;
  std::vector<Key> source_keys;
  source_keys.reserve(group.size());
  for (const auto& p : group) source_keys.push_back(key(p.first));
  const KeySet sources(source_keys);
  const size_t shallowest = depths.empty() ? 0 : *std::min_element(depths.begin(), depths.end());
  auto inside_a_source = [&](const SplitPath& to) {
    // A path has at most one component more than it has slashes: most targets are no deeper
    // than the sources, and that settles it without taking them apart.
    const std::string& dir = *to.dir;
    if (static_cast<size_t>(std::count(dir.begin(), dir.end(), '/')) < shallowest) return false;
    const auto comps = paths::components(to.path());
    for (size_t d : depths) {
      if (d >= comps.size()) continue;
      fs::path prefix;
      for (size_t k = 0; k < d; ++k) prefix /= comps[k];
      if (sources.contains(key.of_text(entry_key(prefix)))) return true;
    }
    return false;
  };
  Routes out{std::vector<char>(group.size()), std::vector<char>(group.size())};
  std::array<Key, KeySet::kAhead> ahead;  // the keys of the next targets, their slots asked for
  auto look_ahead = [&](size_t j) {
    if (j >= group.size()) return;
    ahead[j % ahead.size()] = key(group[j].second);
    sources.prefetch(ahead[j % ahead.size()]);
  };
  for (size_t j = 0; j < ahead.size(); ++j) look_ahead(j);
  for (size_t i = 0; i < group.size(); ++i) {
    const auto& [from, to] = group[i];
    const Key target = ahead[i % ahead.size()];
    look_ahead(i + ahead.size());
    const bool inside = inside_a_source(to);
    out.direct[i] = !inside && !sources.contains(target);
    out.steady[i] = !inside && from.dir == to.dir;
  }
  return out;
}

// Where a pair's file stands. A direct pair goes Direct -> Went, or, when that rename fails, on as
// one through its temporary name: ViaTemp -> AtTemp -> AtTarget.
enum class Stage : uint8_t {
  Direct,    // at its source, to go straight to its target
  ViaTemp,   // at its source, to go through its temporary name
  Went,      // at its target, gone straight there
  AtTemp,    // at its temporary name
  AtTarget,  // at its target, or at the numbered name in `landed`
  Skipped,   // at its source after a failure that was skipped (never moved, or sent back)
  Stuck,     // at its target: the rollback could not take it back
};

// One group on its way: where each pair stands, and every rename made so far (the pair of each,
// in the order made), so that a failure can walk them back.
struct GroupRun {
  const std::vector<Pair>& group;
  const ExecuteOptions& opts;
  std::vector<Stage> stage;
  std::vector<char> steady;
  std::vector<SplitPath> tmp, landed;  // landed: a numbered name taken instead of the target
  platform::OpenFolders folders;
  std::vector<size_t> log;
  std::vector<PairFailure> failures;
  std::vector<Pair> numbered_here;

  GroupRun(const std::vector<Pair>& g, const ExecuteOptions& o, Routes r)
      : group(g), opts(o), stage(g.size()), steady(std::move(r.steady)), tmp(g.size()), landed(g.size()) {
    for (size_t i = 0; i < g.size(); ++i) stage[i] = r.direct[i] ? Stage::Direct : Stage::ViaTemp;
    log.reserve(g.size() + g.size() / 4);
  }
  bool direct(size_t i) const { return stage[i] == Stage::Direct; }
  const SplitPath& owner(size_t i) const { return opts.owner == Owner::Source ? group[i].first : group[i].second; }
};

// A rename of pair i's file (between its source, temporary, target and numbered names).
Result<void> move(GroupRun& run, size_t i, const SplitPath& from, const SplitPath& to) {
  if (run.steady[i] && from.dir == to.dir) return platform::rename_noreplace(run.folders, *from.dir, from.name(), to.name());
  return platform::rename_noreplace(from.path(), to.path());
}

// The identity of pair i's file at `now`, looked up as move() would rename it from there.
std::optional<platform::FileId> id_at(const GroupRun& run, platform::OpenFolders& folders, size_t i, const SplitPath& now) {
  const bool held = run.steady[i] && now.dir == run.group[i].first.dir;
  return held ? platform::file_id(folders, *now.dir, now.name()) : platform::file_id(now.path());
}

// Records that the file now at `now` may go to `at`, before it does.
Result<void> record_one(GroupRun& run, size_t i, const SplitPath& now, const SplitPath& at) {
  if (!run.opts.pending) return {};
  std::vector<Placed> one;
  if (auto id = id_at(run, run.folders, i, now)) one.push_back({run.owner(i), at, *id});
  return record(*run.opts.pending, std::move(one));
}

// Above this many files a group's identities are looked up on all cores, in pieces of kIdsPiece
// files, each piece with folders of its own held open. Below it, one after another costs less than
// waking oneTBB's threads (10,000 files in 100 folders applied in 103 ms spread, 70 ms not). Unlike
// renames, look-ups in one folder run side by side in the system, so one large folder is split too
// (100,000 files: some 13 ms of a 1.6 s apply).
//
// They are looked up here, not taken from the folders' listings (d_ino and the folder's device),
// which would save these calls but is not as safe:
// - A listing is as old as the preview, and the metadata or content read for it (seconds, or
//   minutes of text recognition). A file that another program has put at a name since would be
//   renamed under an identity that is not its own: the record would know nothing of it, so
//   recovery and undo would leave it at the new name and report the batch's own file missing (they
//   go by identity only). Looked up here, whatever is at the name when the group starts is what
//   the record holds, and the window left is the group's own renames.
// - Closing that window after the fact (look the file up at its target after each rename and move
//   it back when it is another) costs the same call per file, only later, and a kill between the
//   rename and the move back would still leave the stranger moved and unrecorded.
// - A listing's numbers are not stat's everywhere: overlayfs lists other inode numbers (and its
//   files' device is not their folder's), and a mount point lists the folder it covers. There
//   every identity would miss, and undo would find no file of the batch.
constexpr size_t kIdsSpreadAbove = 32768, kIdsPiece = 1024;

std::vector<std::optional<platform::FileId>> source_ids(GroupRun& run) {
  const size_t n = run.group.size();
  std::vector<std::optional<platform::FileId>> ids(n);
  auto look_up = [&](platform::OpenFolders& folders, size_t first, size_t last) {
    for (size_t i = first; i < last; ++i) ids[i] = id_at(run, folders, i, run.group[i].first);
  };
  auto* parallel = n > kIdsSpreadAbove ? platform::plugin_table<ParallelPlugin>("parallel") : nullptr;
  if (!parallel) {
    look_up(run.folders, 0, n);
    return ids;
  }
  for_range(*parallel, 0, (n + kIdsPiece - 1) / kIdsPiece, [&](size_t first, size_t last) {
    platform::OpenFolders folders;
    look_up(folders, first * kIdsPiece, std::min(n, last * kIdsPiece));
  });
  return ids;
}

// Gives every pair that does not go straight to its target a temporary name, and records in one
// append, before any is used, where each file of the group may go: its temporary name, or for a
// direct pair its target. The identity noted with it is what recovery goes by: a file that another
// program puts at one of these names is never taken for the batch's.
Result<void> record_temps(GroupRun& run) {
  for (size_t i = 0; i < run.group.size(); ++i) {
    if (!run.direct(i)) run.tmp[i] = tmp_name(run.group[i].first, i);
  }
  if (!run.opts.pending) return {};
  const auto ids = source_ids(run);
  std::vector<Placed> placed;
  placed.reserve(run.group.size());
  for (size_t i = 0; i < run.group.size(); ++i) {
    if (ids[i]) placed.push_back({run.owner(i), run.direct(i) ? run.group[i].second : run.tmp[i], *ids[i]});
  }
  return record(*run.opts.pending, std::move(placed));
}

// Walks the log back, each pair's renames undone by the stage it has reached; a rename that fails
// leaves its file where it is and is reported through the aftermath (the caller then restores from
// the record, numbering where names are taken).
std::unexpected<Error> roll_back(GroupRun& run, Error e) {
  bool clean = true;
  for (auto it = run.log.rbegin(); it != run.log.rend(); ++it) {
    const size_t pos = *it;
    const auto& [from, to] = run.group[pos];
    Stage& stage = run.stage[pos];
    switch (stage) {
      case Stage::Went:
        clean &= move(run, pos, to, from).has_value();
        stage = Stage::Direct;
        break;
      case Stage::AtTarget:
        if (move(run, pos, run.landed[pos].name().empty() ? to : run.landed[pos], run.tmp[pos])) {
          stage = Stage::AtTemp;
        } else {
          stage = Stage::Stuck;
          clean = false;
        }
        break;
      case Stage::AtTemp:
        clean &= move(run, pos, run.tmp[pos], from).has_value();
        stage = Stage::ViaTemp;
        break;
      default: break;  // back at its source already, or stuck
    }
  }
  if (!clean && run.opts.after) run.opts.after->unclean = true;
  return std::unexpected(std::move(e));
}

// The file at tmp[i] goes to the first free numbered name beside its target, recorded first.
Result<void> to_numbered(GroupRun& run, size_t i) {
  const IsFolder folder = platform::is_dir(run.tmp[i].path()) ? IsFolder::Yes : IsFolder::No;
  for (uint64_t k = 2;; ++k) {
    SplitPath spot(numbered(run.group[i].second.path(), k, folder));
    if (platform::exists_nofollow(spot.path())) continue;
    if (auto r = record_one(run, i, run.tmp[i], spot); !r) return r;
    auto r = move(run, i, run.tmp[i], spot);
    if (!r && r.error().kind == ErrKind::AlreadyExists) continue;
    if (!r) return r;
    run.numbered_here.emplace_back(run.owner(i), spot);
    run.landed[i] = spot;
    return {};
  }
}

// Direct pairs that stay in their folder touch nothing that another pair of the group touches.
// Renames in one folder wait for each other in the system, renames in different folders do not:
// where a group spans folders, these pairs go first, spread over the cores, each folder's pairs
// on one of them (libvorl_parallel.so; without it, all go one by one). A pair that fails is left to
// the loop of vacate_sources, which meets it again.
constexpr size_t kSpreadAbove = 64;

void vacate_folders_side_by_side(GroupRun& run) {
  const auto dir = [&](size_t i) { return run.group[i].first.dir; };
  std::vector<size_t> spread;
  bool one_folder = true;  // the usual batch: nothing to spread, and nothing to sort
  for (size_t i = 0; i < run.group.size(); ++i) {
    if (!run.direct(i) || !run.steady[i]) continue;
    one_folder = one_folder && (spread.empty() || dir(i) == dir(spread.front()));
    spread.push_back(i);
  }
  if (spread.size() <= kSpreadAbove || one_folder) return;
  std::stable_sort(spread.begin(), spread.end(), [&](size_t a, size_t b) { return std::less<>()(dir(a), dir(b)); });
  std::vector<size_t> starts;  // where each folder's pairs begin in spread
  for (size_t k = 0; k < spread.size(); ++k) {
    if (k == 0 || dir(spread[k]) != dir(spread[k - 1])) starts.push_back(k);
  }
  if (starts.size() < 2) return;
  auto* parallel = platform::plugin_table<ParallelPlugin>("parallel");
  if (!parallel) return;
  starts.push_back(spread.size());
  std::atomic<bool> stop = false;  // after a failure that ends the batch, the rest is rolled back anyway
  const bool skip_errors = run.opts.on_error == OnError::Skip;
  auto folders_from_to = [&](size_t first, size_t last) {
    platform::OpenFolders folders;
    for (size_t f = first; f != last; ++f) {
      for (size_t k = starts[f]; k < starts[f + 1] && !stop.load(std::memory_order_relaxed) && !stop_asked(run.opts); ++k) {
        const auto& [from, to] = run.group[spread[k]];
        if (platform::rename_noreplace(folders, *from.dir, from.name(), to.name())) {
          run.stage[spread[k]] = Stage::Went;
          bump(run.opts.progress);
        } else if (!skip_errors) {
          stop = true;
        }
      }
    }
  };
  for_range(*parallel, 0, starts.size() - 1, folders_from_to);
  for (size_t i : spread) {
    if (run.stage[i] == Stage::Went) run.log.push_back(i);
  }
}

// Above this many files, all in one folder, phase one renames them in the order in which the folder
// lists them. ext4 keeps a large folder's entries in the order of their names' hashes: renames in
// that order find each source in the block that held the last one, where in the order of the names
// each goes to a block anywhere in the folder (100,000 files renamed in 1.44 s in the folder's order
// against 1.57 s in the names', median of four; reading the folder again takes some 40 ms). Phase
// one's renames may go in any order: no direct pair's target is a source, and temporary names are
// fresh.
constexpr size_t kListedOrderAbove = 4096;

std::vector<size_t> phase_one_order(const GroupRun& run) {
  const size_t n = run.group.size();
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t{0});
  if (n <= kListedOrderAbove) return order;
  const KeptFolder dir = run.group[0].first.dir;
  const auto in_dir = [&](const Pair& p) { return p.first.dir == dir && p.first.named(); };
  if (!std::all_of(run.group.begin(), run.group.end(), in_dir)) return order;
  auto listed = platform::list_dir(dir->empty() ? fs::path(".") : fs::path(*dir));
  if (!listed) return order;
  std::vector<Key> keys;
  keys.reserve(n);
  for (const auto& p : run.group) keys.push_back({dir, p.first.name()});
  const KeySet sources(keys);
  std::vector<char> taken(n);
  size_t k = 0;
  for (size_t e = 0; e < listed->size(); ++e) {
    const auto i = sources.index({dir, listed->name(e)});
    if (i && !taken[*i]) {
      taken[*i] = true;
      order[k++] = *i;
    }
  }
  for (size_t i = 0; i < n; ++i) {  // sources spelled otherwise than listed (case), or gone
    if (!taken[i]) order[k++] = i;
  }
  return order;
}

// Phase one: direct pairs to their targets, every other source to its temporary name, in the
// order given. A direct move that fails falls back to a temporary name, so that its errors come
// out exactly as for any other pair.
Result<void> vacate_sources(GroupRun& run, const std::vector<size_t>& order) {
  const bool skip_errors = run.opts.on_error == OnError::Skip;
  vacate_folders_side_by_side(run);
  const size_t failed_before = run.failures.size();
  for (const size_t i : order) {
    if (stop_asked(run.opts)) return roll_back(run, interrupted());
    if (run.stage[i] == Stage::Went) continue;
    const auto& [from, to] = run.group[i];
    if (run.direct(i)) {
      if (move(run, i, from, to)) {
        run.stage[i] = Stage::Went;
        run.log.push_back(i);
        bump(run.opts.progress);
        continue;
      }
      run.stage[i] = Stage::ViaTemp;
      run.tmp[i] = tmp_name(from, i);
      if (auto r = record_one(run, i, from, run.tmp[i]); !r) return roll_back(run, std::move(r.error()));
    }
    auto r = move(run, i, from, run.tmp[i]);
    if (r) {
      run.stage[i] = Stage::AtTemp;
      run.log.push_back(i);
    } else if (skip_errors && skippable(r.error())) {
      run.stage[i] = Stage::Skipped;
      run.failures.push_back({i, std::move(r.error())});
    } else {
      return roll_back(run, std::move(r.error()));
    }
  }
  // Skipped files are told in the order of the pairs, whatever order the renames took.
  std::sort(run.failures.begin() + static_cast<ptrdiff_t>(failed_before), run.failures.end(),
            [](const PairFailure& a, const PairFailure& b) { return a.index < b.index; });
  return {};
}

// Phase two: every file under a temporary name to its target (or, when asked, a numbered name
// beside it); a skipped failure sends the file back to its source.
Result<void> fill_targets(GroupRun& run) {
  const bool skip_errors = run.opts.on_error == OnError::Skip;
  for (size_t i = 0; i < run.group.size(); ++i) {
    if (run.stage[i] != Stage::AtTemp) continue;
    const auto& [from, to] = run.group[i];
    auto r = move(run, i, run.tmp[i], to);
    if (!r && run.opts.when_taken == WhenTaken::Number && move_error(r.error(), to.path()).kind == ErrKind::AlreadyExists) {
      r = to_numbered(run, i);
    }
    if (r) {
      run.stage[i] = Stage::AtTarget;
      run.log.push_back(i);
      bump(run.opts.progress);
      continue;
    }
    Error e = move_error(std::move(r.error()), to.path());
    if (!skip_errors || !(skippable(e) || e.kind == ErrKind::AlreadyExists)) return roll_back(run, std::move(e));
    if (auto back = move(run, i, run.tmp[i], from); !back) return roll_back(run, std::move(back.error()));
    run.stage[i] = Stage::Skipped;
    run.failures.push_back({i, std::move(e)});
  }
  return {};
}

// execute_flat for a group whose sources have the given depths (execute_opts knows its one).
Result<std::vector<PairFailure>> run_group(const std::vector<Pair>& group, const std::vector<size_t>& depths,
                                           const ExecuteOptions& opts) {
  GroupRun run(group, opts, routes(group, depths));
  // The folder is read again while the record goes to disk.
  std::vector<size_t> order;
  Result<void> recorded;
  run_beside([&] { order = phase_one_order(run); }, [&] { recorded = record_temps(run); },
             group.size() > kListedOrderAbove ? Beside::Thread : Beside::InTurn);
  if (!recorded) return std::unexpected(std::move(recorded.error()));
  if (auto r = vacate_sources(run, order); !r) return std::unexpected(std::move(r.error()));
  if (auto r = fill_targets(run); !r) return std::unexpected(std::move(r.error()));
  if (opts.after) std::move(run.numbered_here.begin(), run.numbered_here.end(), std::back_inserter(opts.after->numbered));
  return std::move(run.failures);
}

}  // namespace

Result<std::vector<PairFailure>> execute_flat(const std::vector<Pair>& group, const ExecuteOptions& opts) {
  std::vector<size_t> depths;
  for (const auto& p : group) {
    const size_t d = depth_of(p.first);
    if (std::find(depths.begin(), depths.end(), d) == depths.end()) depths.push_back(d);
  }
  return run_group(group, depths, opts);
}

Result<std::vector<PairFailure>> execute_opts(const std::vector<Pair>& pairs, const ExecuteOptions& opts) {
  std::map<size_t, std::vector<size_t>> by_depth;
  for (size_t i = 0; i < pairs.size(); ++i) by_depth[depth_of(pairs[i].first)].push_back(i);
  std::vector<std::pair<size_t, const std::vector<size_t>*>> order;
  for (const auto& [depth, members] : by_depth) order.emplace_back(depth, &members);
  std::reverse(order.begin(), order.end());  // deepest first

  std::vector<PairFailure> failures;
  std::vector<std::vector<Pair>> done;  // succeeded pairs of each finished group, reversed
  // Stopped by a signal before group g: its pairs and those of every later group are left out.
  auto stopped_before = [&](size_t g) {
    for (; g < order.size(); ++g)
      for (size_t i : *order[g].second) failures.push_back({i, interrupted()});
    return failures;
  };
  for (size_t g = 0; g < order.size(); ++g) {
    const auto [depth, members] = order[g];
    if (stop_asked(opts)) return stopped_before(g);
    // A batch of one depth (the usual one) runs as it stands; otherwise the group is gathered.
    std::vector<Pair> gathered;
    if (order.size() > 1) {
      gathered.reserve(members->size());
      for (size_t i : *members) gathered.push_back(pairs[i]);
    }
    const std::vector<Pair>& group = order.size() > 1 ? gathered : pairs;
    auto r = run_group(group, {depth}, opts);
    const bool unclean = opts.after && opts.after->unclean;
    if (!r && r.error().code == EINTR && !unclean) return stopped_before(g);
    if (!r) {
      // The earlier groups go back the same way, their pairs turned round.
      ExecuteOptions back = opts;
      back.progress = nullptr;
      back.on_error = OnError::Stop;
      back.on_signal = OnSignal::Finish;
      back.owner = opts.owner == Owner::Source ? Owner::Target : Owner::Source;
      for (auto it = done.rbegin(); it != done.rend(); ++it) {
        if (!execute_flat(*it, back) && opts.after) opts.after->unclean = true;
      }
      return std::unexpected(std::move(r.error()));
    }
    std::vector<char> failed(group.size());
    for (auto& f : *r) {
      failed[f.index] = true;
      failures.push_back({(*members)[f.index], std::move(f.error)});
    }
    if (g + 1 == order.size()) break;  // no later group can fail and call for an undo of this one
    std::vector<Pair> back;
    for (size_t k = 0; k < gathered.size(); ++k) {
      if (!failed[k]) back.emplace_back(std::move(gathered[k].second), std::move(gathered[k].first));
    }
    done.push_back(std::move(back));
  }
  return failures;
}

namespace {

// settle, with nothing for each target that no folder rename carries along (most of them), so that
// callers can keep the target they hold instead of a copy.
std::vector<std::optional<SplitPath>> carried(const std::vector<Pair>& pairs) {
  // The changed pairs, deepest source first. A path is carried along by the first changed pair
  // (in that order) whose source holds it, then by the next one after that which holds the new
  // path, and so on. Instead of testing every changed pair against every path, each path looks
  // its own leading parts up in a table of sources (paths in normal form, so by components).
  struct Change {
    std::string from;
    size_t depth;
    const SplitPath* to;
  };
  auto slashes = [](const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '/')); };
  std::vector<std::optional<SplitPath>> out(pairs.size());
  // Only leading parts as deep as some source can match; in a batch of files renamed in place
  // (sources and targets all of one depth) no path needs a look-up at all, and nothing is built.
  size_t shallowest = SIZE_MAX;
  for (const auto& [s, t] : pairs) {
    if (!same_path(s, t)) shallowest = std::min(shallowest, depth_of(s));
  }
  // The normal form has no more slashes than the path as written.
  if (std::none_of(pairs.begin(), pairs.end(), [&](const Pair& p) { return slashes(*p.second.dir) >= shallowest; })) {
    return out;
  }
  std::vector<Change> changes;
  for (const auto& [s, t] : pairs) {
    if (same_path(s, t)) continue;
    std::string from = paths::normal(s.path());
    // Components of a normal path: one more than its slashes ("/" alone is one).
    const size_t depth = from == "/" ? 1 : static_cast<size_t>(std::count(from.begin(), from.end(), '/')) + 1;
    changes.push_back({std::move(from), depth, &t});
  }
  std::stable_sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.depth > b.depth; });
  // Source -> its first position; positions with the same source are chained, ascending.
  constexpr size_t none = SIZE_MAX;
  std::unordered_map<std::string_view, size_t> first;
  std::vector<size_t> same_next;
  auto index = [&] {  // built on first need
    first.reserve(changes.size());
    same_next.assign(changes.size(), none);
    for (size_t k = changes.size(); k-- > 0;) {
      auto [it, fresh] = first.try_emplace(changes[k].from, k);
      if (!fresh) {
        same_next[k] = it->second;
        it->second = k;
      }
    }
  };

  for (size_t i = 0; i < pairs.size(); ++i) {
    const auto& pair = pairs[i];
    if (slashes(*pair.second.dir) < shallowest) continue;
    std::optional<fs::path> moved;
    std::string key = paths::normal(pair.second.path());
    size_t next = 0;  // changes before this one have had their turn
    while (static_cast<size_t>(std::count(key.begin(), key.end(), '/')) >= shallowest) {
      if (same_next.empty()) index();
      size_t best = changes.size(), best_len = 0;
      // Proper leading parts end before a "/"; the root of an absolute path is one too.
      size_t depth = 0;
      for (size_t slash = key.find('/'); slash != std::string::npos; slash = key.find('/', slash + 1)) {
        const size_t len = slash == 0 ? 1 : slash;
        if (len >= key.size()) break;
        if (++depth < shallowest) continue;
        auto it = first.find(std::string_view(key).substr(0, len));
        if (it == first.end()) continue;
        size_t k = it->second;
        while (k != none && k < next) k = same_next[k];
        if (k < best) {
          best = k;
          best_len = len;
        }
      }
      if (best == changes.size()) break;
      const size_t rest_at = best_len == 1 && key[0] == '/' ? 1 : best_len + 1;
      moved = changes[best].to->path() / key.substr(rest_at);
      key = paths::normal(*moved);
      next = best + 1;
    }
    if (moved) out[i] = SplitPath(*moved);
  }
  return out;
}

}  // namespace

std::vector<fs::path> settle(const std::vector<Pair>& pairs) {
  auto moved = carried(pairs);
  std::vector<fs::path> out;
  out.reserve(pairs.size());
  for (size_t i = 0; i < pairs.size(); ++i) out.push_back(moved[i] ? moved[i]->path() : pairs[i].second.path());
  return out;
}

namespace {

// Ends a batch whose rollback could not put everything back: the record tells where each file
// went, and the files are brought back from there (numbered where another file took a name). What
// cannot be finished stays recorded, journal and all, for undo (needs_undo).
RenameError roll_back_from_record(const Journal& journal, const fs::path& file, Pending& pending, Error e) {
  RenameError out{RenameError::Io, 0, std::move(e)};
  auto recorded = read_pending(pending.path);
  auto back = recorded ? restore(journal, *recorded, &pending) : std::unexpected(recorded.error());
  if (!back || !back->missing.empty()) {
    out.needs_undo = true;
    return out;
  }
  out.numbered = std::move(back->numbered);
  // The journal keeps the numbered ones: undo brings each one home once its name is free.
  auto kept = out.numbered.empty() ? platform::remove_file(file) : write_journal(file, Journal{.pairs = out.numbered});
  out.needs_undo = !kept;
  if (kept && !out.numbered.empty()) (void)write_ids(file, ids_of(out.numbered, recorded->placed));
  return out;
}

// Above this many pairs a journal takes longer to encode than a thread takes to start.
constexpr size_t kBesideAbove = 4096;

// A batch from the moment its record exists: the record goes, durably, when the batch object does,
// unless it must stay for undo (keep). A record is removed only once the journal is final.
struct Batch {
  fs::path journal;
  Pending pending;
  bool keep = false;

  Batch(fs::path j, Pending p) : journal(std::move(j)), pending(std::move(p)) {}
  Batch(Batch&& o) noexcept : journal(std::move(o.journal)), pending(std::move(o.pending)), keep(std::exchange(o.keep, true)) {}
  Batch& operator=(Batch&&) = delete;
  ~Batch() {
    if (keep) return;
    // Durably: a record that came back after a power cut would stand for a batch cut short.
    if (platform::remove_file(pending.path)) (void)platform::sync_dir(journal.parent_path());
  }
};

// Takes a journal name of its own (two batches started in one microsecond never share one), its
// record first, then the journal, new and durable. A journal without a record is always one of a
// batch that ended; one that could not be written is not left behind.
Result<Batch> open_batch(const fs::path& history, const Journal& journal, Instant started) {
  fs::path file = fresh_journal_path(history, started);
  // A large journal is encoded while the record's sync waits on the disk.
  std::optional<Result<Pending>> pending;
  Result<std::string> bytes;
  run_beside([&] { pending = start_pending(file, Began::Batch); }, [&] { bytes = journal_bytes(journal); },
             journal.pairs.size() >= kBesideAbove ? Beside::Thread : Beside::InTurn);
  for (;; file = next_journal_path(file), pending = start_pending(file, Began::Batch)) {
    if (!*pending && pending->error().kind == ErrKind::AlreadyExists) continue;
    if (!*pending) return std::unexpected(std::move(pending->error()));
    Batch batch(file, std::move(**pending));
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    auto written = platform::create_file_durable(file, *bytes);
    if (written) return batch;
    if (written.error().kind == ErrKind::AlreadyExists) continue;
    // Should the journal that failed still be there, its record stays beside it: undo then finds
    // every file where it was.
    batch.keep = platform::exists_nofollow(file);
    return std::unexpected(std::move(written.error()));
  }
}

// Leaves in the journal the pairs that went; the others are reported (skipped, or not reached
// when a signal stopped the batch). Their sources, in normal form.
std::unordered_set<std::string> keep_what_went(Journal& journal, const std::vector<PairFailure>& failures,
                                               Report& report) {
  std::vector<char> failed(journal.pairs.size());
  std::unordered_set<std::string> sources;
  for (const auto& f : failures) {
    const SplitPath& source = journal.pairs[f.index].first;
    failed[f.index] = true;
    sources.insert(paths::normal(source.path()));
    if (f.error.code == EINTR) report.stopped = true;
    else report.skipped.emplace_back(source.path(), display(f.error));
  }
  if (failures.empty()) return sources;
  size_t kept = 0;
  for (size_t i = 0; i < journal.pairs.size(); ++i)
    if (!failed[i]) journal.pairs[kept++] = std::move(journal.pairs[i]);
  journal.pairs.resize(kept);
  return sources;
}

// Each pair that went with the path where its file ended up (a renamed folder carries the files
// inside it along).
void report_renamed(const std::vector<Pair>& went, bool copy, Report& report) {
  std::vector<std::optional<SplitPath>> moved;
  if (!copy) moved = carried(went);
  report.renamed.reserve(went.size());
  for (size_t i = 0; i < went.size(); ++i) {
    const auto& [from, to] = went[i];
    report.renamed.emplace_back(from, !moved.empty() && moved[i] ? *moved[i] : to);
  }
}

// The dates asked for, set on each file where it now is; whether any file's dates changed (a date
// counts as changed once the modification time was set, even where the creation time then could
// not be: undo must be able to put the old one back).
bool set_dates(const std::vector<const Item*>& dated, const std::unordered_set<std::string>& failed_sources,
               const Journal& journal, Report& report) {
  if (dated.empty()) return false;
  bool changed = false;
  std::unordered_map<std::string, const SplitPath*> final_of;
  for (const auto& [from, final_path] : report.renamed) final_of.emplace(paths::normal(from.path()), &final_path);
  for (const Item* item : dated) {
    const std::string key = paths::normal(item->from.path());
    if (failed_sources.contains(key)) continue;
    auto it = final_of.find(key);
    const fs::path target = it == final_of.end() ? item->from.path() : it->second->path();
    const FileTimes times = *item->times();
    if (auto r = platform::set_times(target, times.created, times.modified)) {
      ++report.dated;
      changed = true;
    } else {
      report.skipped.emplace_back(item->from.path(), fmt::format("dates not set: {}", display(r.error())));
      auto was = std::find_if(journal.times.begin(), journal.times.end(),
                              [&](const JournalTimes& t) { return paths::same(t.path, item->from.path()); });
      auto st = platform::status(target);
      changed |= was != journal.times.end() && st && st->modified != was->modified;
    }
  }
  return changed;
}

}  // namespace

std::expected<Report, RenameError> rename_with(const std::vector<Item>& items, const fs::path& history,
                                               const RenameOptions& opts) {
  const size_t conflicts =
      static_cast<size_t>(std::count_if(items.begin(), items.end(), [](const Item& i) { return i.problem.has_value(); }));
  if (conflicts > 0) return std::unexpected(RenameError{RenameError::Conflicts, conflicts, {}});
  auto io = [](Error e) { return std::unexpected(RenameError{RenameError::Io, 0, std::move(e)}); };

  Journal journal;
  journal.copy = opts.copy;
  std::vector<const Item*> dated;
  journal.pairs.reserve(items.size());
  for (const auto& item : items) {
    if (!same_path(item.from, item.to)) journal.pairs.emplace_back(item.from, item.to);
    if (item.dated) dated.push_back(&item);
  }
  Report report;
  if (journal.pairs.empty() && dated.empty()) return report;
  for (const Item* item : dated) {
    auto st = platform::status(item->from.path(), platform::Link::Own);  // a link's own dates: those are what we set
    if (st && st->created) journal.times.push_back({item->from.path(), *st->created, st->modified});
  }

  if (auto r = platform::make_dirs(history); !r) return io(std::move(r.error()));
  auto batch = open_batch(history, journal, opts.started.value_or(now()));
  if (!batch) return io(std::move(batch.error()));
  const fs::path& file = batch->journal;

  Aftermath after;
  const ExecuteOptions run{.progress = opts.progress,
                           .on_error = opts.skip_errors ? OnError::Skip : OnError::Stop,
                           .pending = &batch->pending,
                           .after = &after,
                           .on_signal = OnSignal::Stop};
  auto result = opts.copy ? copy_all(journal.pairs, run) : execute_opts(journal.pairs, run);
  if (!result) {
    if (after.unclean) {
      RenameError e = roll_back_from_record(journal, file, batch->pending, std::move(result.error()));
      batch->keep = e.needs_undo;
      return std::unexpected(std::move(e));
    }
    batch->keep = !platform::remove_file(file);
    return io(std::move(result.error()));
  }

  const auto failed_sources = keep_what_went(journal, *result, report);
  report_renamed(journal.pairs, opts.copy, report);
  const bool dates_changed = set_dates(dated, failed_sources, journal, report);
  if (journal.pairs.empty() && !dates_changed) {
    batch->keep = !platform::remove_file(file);
    return report;
  }
  if (!result->empty()) {  // some did not go, and the journal on disk lists every pair
    if (auto r = write_journal(file, journal); !r) {
      batch->keep = true;  // the journal still lists every pair: undo sorts out which moved
      return io(std::move(r.error()));
    }
  }
  // The identities of the batch's files where they now are, as its record holds them, kept beside
  // the journal for undo (a copy batch is never undone by moving files). Without them undo goes by
  // name, as for a journal of an older version: a batch that went is not failed for them.
  if (!opts.copy) (void)write_ids(file, journal.pairs, batch->pending);
  report.journal = file;
  return report;
}

}  // namespace vorl
