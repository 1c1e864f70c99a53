#include "lib/plan.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "base/path.h"
#include "lib/dates.h"
#include "meta/readers.h"
#include "lib/entry_key.h"
#include "lib/listing.h"
#include "lib/spread.h"
#include "platform/fs.h"

namespace vorl {

KeptTable<FileTimes> Item::planned_dates;

const char* problem_name(Problem p) {
  switch (p) {
    case Problem::Empty: return "Empty";
    case Problem::Illegal: return "Illegal";
    case Problem::TooLong: return "TooLong";
    case Problem::Duplicate: return "Duplicate";
    case Problem::Exists: return "Exists";
  }
  return "";
}

std::optional<Problem> name_problem(std::string_view name) {
  if (name.empty()) return Problem::Empty;
  // A slash or colon cannot stand in a name here; control characters (NUL among them) would reach
  // every terminal and script that lists the folder; "." and ".." name the folder itself and its
  // parent. One pass over the bytes: this is asked of every new name of a batch.
  auto illegal = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '/' || c == ':'; };
  if (std::ranges::any_of(name, illegal) || name == "." || name == "..")
    return Problem::Illegal;
  if (name.size() > 255) return Problem::TooLong;
  return std::nullopt;
}

bool hides_name(std::string_view current, std::string_view name) {
  // A stem is what stands before the last dot; a name that starts with its only dot has none.
  auto stemless = [](std::string_view n) { return !n.empty() && n.rfind('.') == 0; };
  return stemless(name) && !stemless(current);
}

std::optional<FileTimes> new_times(Ctx& ctx, const Pipeline& pipeline) {
  const step::Times* last = nullptr;
  for (auto it = pipeline.steps.rbegin(); it != pipeline.steps.rend() && !last; ++it)
    last = std::get_if<step::Times>(&*it);
  if (!last) return std::nullopt;
  const FileTimes cur = ctx.times();
  auto pick = [&](TimeSet set, Instant current) -> Instant {
    switch (set) {
      case TimeSet::Keep: return current;
      case TimeSet::Created: return cur.created;
      case TimeSet::Modified: return cur.modified;
      case TimeSet::Added: return date_added(ctx.path()).value_or(current);
      case TimeSet::Taken: return meta::date_taken(ctx.path()).value_or(current);
      case TimeSet::Now: return now();
    }
    return current;
  };
  FileTimes t{pick(last->created, cur.created), pick(last->modified, cur.modified)};
  if (t == cur) return std::nullopt;
  return t;
}

namespace {

// A key's hash with the item it belongs to; sorted, equal hashes sit together and only those few
// keys are ever compared in full.
struct Hashed {
  uint32_t hash;  // half a hash: a million keys then share a few hashes, and only those are compared
  uint32_t index;
  bool operator<(const Hashed& o) const { return hash < o.hash || (hash == o.hash && index < o.index); }
};

// Above this many names asked about one folder, the folder is listed rather than asked name by name.
// Whether a file is a folder is asked of nearly every file, so a folder of batch files is listed
// sooner: one read of a hundred entries costs less than a hundred lookups.
constexpr size_t kListAbove = 256;
constexpr size_t kListFilesAbove = 16;

// Loading oneTBB and starting its threads takes a few milliseconds, and a thread that has just
// been started or woken may take as long again to get a core: longer than a small batch takes on
// one thread. So items run on the calling thread for a tenth of a millisecond, enough to tell
// how long the rest will take (a longer look is time the other threads wait: 2,000 photos took
// 9.0 ms after a millisecond's look, 6.2 after a third of one, 6.1 after this one; 1,000 songs 5.2
// and 4.6 ms after the last two). When what is left would take a good while longer, the look goes
// on to a millisecond, so that the first files' slow start (a library loaded, a folder first
// opened) cannot start oneTBB for a short batch on its own; if the pace still says so, oneTBB
// (libvorl_parallel.so) is loaded and started on a thread of its own meanwhile, on a core that
// would otherwise wait, and what is left once it runs is spread over the cores. Without the
// plugin, or on one core, everything runs here.
constexpr auto kFirstLook = std::chrono::microseconds(100);
constexpr auto kLongerLook = std::chrono::milliseconds(1);
// Measured on two cores: a folder of 1,000 songs or 2,000 photos (15 to 30 ms, most of it in
// the system's reads) was no faster spread by oneTBB, and the songs were slower by the time it takes.
constexpr auto kWorthSpreading = std::chrono::milliseconds(30);
// Shorter batches go to a few plain threads, each started in tens of microseconds: the EXIF dates of
// 2,000 photos (12 ms on one thread, mostly the system's opens and reads) took 6.5 ms. A thread is
// worth it for each millisecond left, up to six (the reads of one process gain little more: its
// threads open and close under the lock of one table of descriptors); each takes runs of 32 items.
// Two threads' reads took as long as one's (2,000 files: 7.8 against 7.5 ms; three took 5.3), so
// a process on two cores keeps such a batch on its one thread.
constexpr auto kWorthThreads = std::chrono::milliseconds(1);
constexpr int kFewestThreads = 3, kMostThreads = 6;
constexpr size_t kThreadRun = 32;

template <class Body>  // Body(begin, end) handles items [begin, end)
void for_items(size_t n, const Body& body) {
  // Started early for a long batch, oneTBB is already running: waking its threads costs far less
  // than the items.
  if (n >= kSpreadFrom && spreading_ready()) return spread(n, body);
  const auto start = std::chrono::steady_clock::now();
  size_t i = 0;
  auto run_until = [&](std::chrono::steady_clock::time_point until) {
    while (i < n && std::chrono::steady_clock::now() < until) body(i, i + 1), ++i;
  };
  // What is left at the pace so far. (No item done yet means one item took the whole while, or this
  // thread lost its core for it: the batch counts as long.)
  auto time_left = [&]() -> std::chrono::steady_clock::duration {
    return i > 0 ? (std::chrono::steady_clock::now() - start) / i * (n - i) : kWorthSpreading;
  };
  run_until(start + kFirstLook);
  if (i == n) return;
  auto left = time_left();
  if (left >= kWorthSpreading) {
    run_until(start + kLongerLook);
    if (i == n) return;
    left = time_left();
  }
  const int cores = platform::usable_cores();
  if (left < kWorthThreads || cores < 2) return body(i, n);
  if (left < kWorthSpreading) {
    if (cores < kFewestThreads) return body(i, n);
    const auto threads = std::clamp<long>(left / kWorthThreads, kFewestThreads, std::min(cores, kMostThreads));
    return spread_on_threads(i, n, static_cast<unsigned>(threads), kThreadRun, body);
  }
  start_spreading();
  while (i < n && spreading_loading()) body(i, i + 1), ++i;
  if (i == n) return;
  if (auto* p = spreading_ready()) for_range(*p, i, n, body);
  else body(i, n);
}

// A folder the batch reads from or writes into: its rule for comparing names, and its entries once
// enough names are asked about it.
struct Folder {
  std::string path;  // normal form; empty for the working folder
  CaseRule rule = CaseRule::Exact;
  KeptFolder part;  // kept_part(path)
  size_t asked = 0;
  std::optional<Listing> listing;
  bool let_go = false;  // its targets were looked up in its listing, which was then freed
};

// A target looked up in its folder's listing while the listing is at hand: Wanted once it is made.
enum class Seen : uint8_t { NotLooked, Wanted, Listed, NotListed };

// The files' folders, each probed once, and which folder each file is in.
struct Folders {
  std::vector<Folder> all;
  std::vector<uint32_t> of;            // per file; empty when all are in one folder
  std::vector<uint32_t> folder_index;  // per file: its position among the files of its folder

  uint32_t folder(size_t i) const { return of.empty() ? 0 : of[i]; }
  uint32_t index_in_folder(size_t i) const { return of.empty() ? static_cast<uint32_t>(i) : folder_index[i]; }
};

std::string folder_of(const fs::path& p) {
  auto up = paths::parent(p);
  return up ? paths::normal(*up) : std::string();
}

// The folder part that a path directly in that folder (given in normal form) has.
KeptFolder kept_part(const std::string& folder) {
  return intern_folder(folder.empty() || folder == "/" ? folder : folder + "/");
}

// The name of p when p is that name directly in the folder: its folder part is the folder's, one
// kept text.
std::optional<std::string_view> leaf_in(const SplitPath& p, const Folder& folder) {
  if (!p.named() || p.dir != folder.part) return std::nullopt;
  return p.name();
}

Folders group_by_folder(const std::vector<SplitPath>& files, Listings* listed) {
  Folders f;
  f.of.resize(files.size());
  f.folder_index.resize(files.size());
  std::unordered_map<std::string, uint32_t> ids;
  // A file's folder follows from its folder part alone when its name is a plain name.
  std::unordered_map<KeptFolder, uint32_t> by_dir;
  std::vector<uint32_t> counts;
  std::optional<KeptFolder> last_dir;  // files of one folder mostly come one after the other
  uint32_t last = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    const SplitPath& file = files[i];
    uint32_t id = last;
    if (!file.named() || file.dir != last_dir) {
      auto known = file.named() ? by_dir.find(file.dir) : by_dir.end();
      if (known != by_dir.end()) {
        id = known->second;
      } else {
        auto [it, added] = ids.try_emplace(folder_of(file.path()), static_cast<uint32_t>(f.all.size()));
        if (added) {
          f.all.push_back({it->first, case_rule(it->first), kept_part(it->first)});
          counts.push_back(0);
        }
        id = it->second;
        // The walk's listing of the folder, when names in it compare as they are.
        Folder& folder = f.all[id];
        if (listed && file.named() && folder.rule == CaseRule::Exact && !folder.listing)
          if (auto seen = listed->find(file.dir); seen != listed->end()) {
            folder.listing = std::move(seen->second);
            make_table(*folder.listing);
          }
        if (file.named()) by_dir.emplace(file.dir, id);
      }
      if (file.named()) last_dir = file.dir, last = id;
    }
    f.of[i] = id;
    f.folder_index[i] = counts[id]++;
  }
  for (size_t k = 0; k < f.all.size(); ++k)
    if (counts[k] >= kListFilesAbove && !f.all[k].listing) f.all[k].listing = list_folder(f.all[k].path, f.all[k].rule);
  if (f.all.size() == 1) std::vector<uint32_t>().swap(f.of), std::vector<uint32_t>().swap(f.folder_index);
  return f;
}

// Where a new name goes: into the out folder, else beside the file. Built from the folder parts
// already held where the name is a plain one; paths::join and with_file_name decide otherwise.
SplitPath target_of(const SplitPath& from, const std::string& name, const std::optional<OutDir>& out,
                    KeptFolder out_dir) {
  const bool plain_name = !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
  if (out) return plain_name ? SplitPath(out_dir, name) : SplitPath(paths::join(out->dir, name));
  // A name the file keeps is not kept again.
  if (plain_name && from.plain()) return name == from.name() ? from : SplitPath(from.dir, name);
  return SplitPath(paths::with_file_name(from.path(), name));
}

// What a file is, when its folder's listing says so (without following a link).
std::optional<EntryType> listed_type(const SplitPath& p, const Folder& folder) {
  if (!folder.listing) return std::nullopt;
  auto leaf = leaf_in(p, folder);
  if (!leaf) return std::nullopt;
  return find(*folder.listing, *leaf);
}

// Asks for the memory that a look-up of p in its folder's listing reads first: the items' loops
// do this a few items ahead.
void look_ahead(const SplitPath& p, const Folder& folder) {
  if (!folder.listing) return;
  if (auto leaf = leaf_in(p, folder)) prefetch(*folder.listing, *leaf);
}

// Half a hash of the path's key (entry_key): of its folder part (up to its last "/") and of its name,
// combined, so that a path whose key is its folder part and name as they stand, as nearly every
// path of a batch is, is hashed without building the key.
uint32_t hash_key(const SplitPath& p, CaseRule rule) {
  auto combine = [](size_t dir, std::string_view name) {
    const size_t h = dir * size_t{0x9E3779B97F4A7C15u} ^ std::hash<std::string_view>{}(name);
    return static_cast<uint32_t>(h ^ (h >> 32));
  };
  if (rule == CaseRule::Exact && p.named()) {
    // Items come folder by folder: each thread keeps what it found for the last folder.
    thread_local std::optional<KeptFolder> last;
    thread_local bool normal = false;
    thread_local size_t dir_hash = 0;
    if (p.dir != last) last = p.dir, normal = p.normal(), dir_hash = std::hash<std::string_view>{}(*p.dir);
    if (normal) return combine(dir_hash, p.name());
  }
  const std::string key = entry_key(p, rule);
  const size_t cut = key.rfind('/') + 1;  // 0 without one
  return combine(std::hash<std::string_view>{}(std::string_view(key).substr(0, cut)), std::string_view(key).substr(cut));
}

// Whether the two paths' keys (entry_key) are one, told from their folder parts and names where
// both keys are those as they stand (a name the batch leaves as it is is its own source).
bool same_key(const SplitPath& a, CaseRule a_rule, const SplitPath& b, CaseRule b_rule) {
  if (a_rule == CaseRule::Exact && b_rule == CaseRule::Exact && a.normal() && b.normal()) return a == b;
  return entry_key(a, a_rule) == entry_key(b, b_rule);
}

// Sorts hashes made in item order into (hash, index) order: a stable radix sort on the hash, three
// passes of 11 bits, which takes a tenth of a comparison sort's time for a million of them.
void sort_hashes(std::vector<Hashed>& v) {
  if (v.size() < 2048) return std::sort(v.begin(), v.end());
  constexpr int kBits = 11;
  constexpr uint32_t kMask = (1u << kBits) - 1;
  std::vector<Hashed> other(v.size());
  for (int shift = 0; shift < 32; shift += kBits) {
    std::vector<uint32_t> at(kMask + 2, 0);
    for (const Hashed& h : v) ++at[((h.hash >> shift) & kMask) + 1];
    for (size_t b = 1; b < at.size(); ++b) at[b] += at[b - 1];
    for (const Hashed& h : v) other[at[(h.hash >> shift) & kMask]++] = h;
    v.swap(other);
  }
}

// Marks Duplicate every item whose target's key is another item's target's key too, from the
// targets' hashes in hash order (sort_hashes).
void mark_duplicates(std::vector<Item>& items, const std::vector<Hashed>& targets,
                     const std::function<CaseRule(size_t)>& rule_of) {
  const size_t n = targets.size();
  std::vector<uint8_t> shared(n, 0);
  for (size_t a = 0; a < n;) {
    size_t b = a + 1;
    while (b < n && targets[b].hash == targets[a].hash) ++b;
    if (b - a > 1) {
      std::vector<std::pair<std::string, uint32_t>> keys;
      for (size_t k = a; k < b; ++k) {
        const uint32_t i = targets[k].index;
        keys.emplace_back(entry_key(items[i].to, rule_of(i)), i);
      }
      std::sort(keys.begin(), keys.end());
      for (size_t k = 0; k < keys.size(); ++k)
        if ((k > 0 && keys[k - 1].first == keys[k].first) || (k + 1 < keys.size() && keys[k + 1].first == keys[k].first))
          shared[keys[k].second] = 1;
    }
    a = b;
  }
  for (size_t i = 0; i < n; ++i)
    if (shared[i] && !items[i].problem) items[i].problem = Problem::Duplicate;
}

}  // namespace

std::vector<Item> preview_to(std::vector<SplitPath> files, const Pipeline& pipeline, const NameMap& names,
                             const std::optional<OutDir>& out, std::atomic<size_t>* progress, Listings* listed) {
  const size_t n = files.size();
  const platform::NearbyOpens nearby;  // files read for their names are opened beside each other
  Folders folders = group_by_folder(files, listed);
  std::optional<Folder> out_folder;
  if (out) {
    const std::string normal = paths::normal(out->dir);
    out_folder = Folder{normal, case_rule(out->dir), kept_part(normal)};
  }
  const KeptFolder out_dir = out ? intern_folder(paths::join(out->dir, "").native()) : KeptFolder{};
  // Targets are named in the out folder, else in their source's folder.
  auto source_folder = [&](size_t i) -> Folder& { return folders.all[folders.folder(i)]; };
  auto target_folder = [&](size_t i) -> Folder& { return out_folder ? *out_folder : source_folder(i); };
  auto target_rule = [&](size_t i) { return target_folder(i).rule; };
  auto source_rule = [&](size_t i) { return source_folder(i).rule; };

  const bool copying = out && out->copy;
  // The items take the files over first, so that the list and the items are never both whole.
  std::vector<Item> items(n);
  for (size_t i = 0; i < n; ++i) items[i].from = std::move(files[i]);
  std::vector<SplitPath>().swap(files);  // "= {}" would keep the capacity
  std::vector<Hashed> targets(n), sources(copying ? 0 : n);
  std::vector<Seen> seen(n, Seen::NotLooked);
  for_items(n, [&](size_t begin, size_t end) {
    for (size_t i = begin; i != end; ++i) {
      if (const size_t j = i + kFindAhead; j < end) look_ahead(items[j].from, source_folder(j));
      Item& item = items[i];
      Ctx ctx{&item.from, i, folders.index_in_folder(i)};
      if (auto type = listed_type(item.from, source_folder(i)); type && *type != EntryType::Link) {
        ctx.folder = *type == EntryType::Folder ? IsFolder::Yes : IsFolder::No;
        ctx.regular_file = *type == EntryType::File;
      }
      std::string name;
      if (auto hit = names.empty() ? names.end() : names.find(paths::normal_text(item.from.text())); hit != names.end())
        name = hit->second;
      else
        name = new_name(pipeline, ctx);
      item.set_times(new_times(ctx, pipeline));
      // A name the file already has is one its file system took: keeping it never blocks a batch.
      item.problem = item.from.named() && name == item.from.name() ? std::nullopt : name_problem(name);
      if (!item.problem && name.starts_with('.') && hides_name(paths::file_name(ctx.path()).value_or(""), name))
        item.problem = Problem::Empty;
      item.to = target_of(item.from, name, out, out_dir);
      targets[i] = {hash_key(item.to, target_rule(i)), static_cast<uint32_t>(i)};
      if (!copying) sources[i] = {hash_key(item.from, source_rule(i)), static_cast<uint32_t>(i)};
      if (target_folder(i).listing && !item.problem && (item.dated || !same_path(item.from, item.to))) seen[i] = Seen::Wanted;
    }
    if (progress) progress->fetch_add(end - begin, std::memory_order_relaxed);
  });
  // The targets are looked up in the listings first, which are then let go before the checks sort
  // their hash lists: at a million names the listings (13 MB) and a sort's second list (8 MB) beside
  // all the rest would be the run's peak.
  for_items(n, [&](size_t begin, size_t end) {
    for (size_t i = begin; i != end; ++i) {
      if (const size_t j = i + kFindAhead; j < end && seen[j] == Seen::Wanted) look_ahead(items[j].to, target_folder(j));
      if (seen[i] != Seen::Wanted) continue;
      const Folder& folder = target_folder(i);
      auto leaf = leaf_in(items[i].to, folder);
      seen[i] = !leaf ? Seen::NotLooked : find(*folder.listing, *leaf) ? Seen::Listed : Seen::NotListed;
    }
  });
  for (Folder& folder : folders.all)
    if (folder.listing) folder.listing.reset(), folder.let_go = true;

  // Cross-item checks: targets that collide with each other, with a file of the batch, or with the disk.
  sort_hashes(targets);
  sort_hashes(sources);
  mark_duplicates(items, targets, target_rule);
  // Which targets are a source of the batch too: both lists walked side by side.
  std::vector<uint8_t> is_source(n, 0);
  for (size_t t = 0, s = 0; t < targets.size() && s < sources.size();) {
    const uint32_t h = targets[t].hash, other = sources[s].hash;
    // Hashes rarely agree: which list moves on is left to arithmetic, not to a branch that the
    // two lists' order makes a coin toss.
    if (h != other) [[likely]] {
      t += h < other;
      s += other < h;
      continue;
    }
    size_t t_end = t;
    while (t_end < targets.size() && targets[t_end].hash == h) ++t_end;
    size_t s_end = s;
    while (s_end < sources.size() && sources[s_end].hash == h) ++s_end;
    for (; t < t_end && s < s_end; ++t) {
      const uint32_t i = targets[t].index;
      if (items[i].problem) continue;
      for (size_t k = s; k < s_end && !is_source[i]; ++k)
        is_source[i] = same_key(items[i].to, target_rule(i), items[sources[k].index].from, source_rule(sources[k].index));
    }
    t = t_end;
  }
  std::vector<Hashed>().swap(targets);
  std::vector<Hashed>().swap(sources);
  std::vector<uint8_t> ask(n, 0);
  for_items(n, [&](size_t begin, size_t end) {
    for (size_t i = begin; i != end; ++i) {
      Item& item = items[i];
      if (item.problem) continue;
      if (is_source[i]) {
        // A source is renamed away before its target is needed only when it is no shallower: groups
        // run deepest first, so a target that a shallower item is leaving is still occupied.
        const bool same_depth = item.to.dir == item.from.dir && item.to.named() && item.from.named();
        if (!same_depth && paths::depth(item.to.path()) < paths::depth(item.from.path())) item.problem = Problem::Exists;
        continue;
      }
      ask[i] = !(!item.dated && same_path(item.from, item.to));
    }
  });
  // Whether anything stands at a target (a final link not followed). Looking up a name that is not
  // there is slow on large folders, so a folder that many targets go into is listed once instead;
  // so is a folder that ignores case, whose names we then compare by our own rule.
  for (size_t i = 0; i < n; ++i) target_folder(i).asked += ask[i];
  auto list_if_asked = [](Folder& folder) {
    if (!folder.listing && !folder.let_go && folder.asked > 0 && (folder.asked >= kListAbove || folder.rule == CaseRule::Fold))
      folder.listing = list_folder(folder.path, folder.rule);
  };
  if (out_folder) list_if_asked(*out_folder);
  else for (Folder& folder : folders.all) list_if_asked(folder);
  for_items(n, [&](size_t begin, size_t end) {
    for (size_t i = begin; i != end; ++i) {
      if (const size_t j = i + kFindAhead; j < end && ask[j]) look_ahead(items[j].to, target_folder(j));
      if (!ask[i]) continue;
      if (seen[i] != Seen::NotLooked) {
        if (seen[i] == Seen::Listed) items[i].problem = Problem::Exists;
        continue;
      }
      const Folder& folder = target_folder(i);
      auto leaf = folder.listing ? leaf_in(items[i].to, folder) : std::nullopt;
      const bool taken = leaf ? find(*folder.listing, *leaf).has_value() : platform::exists_nofollow(items[i].to.path());
      if (taken) items[i].problem = Problem::Exists;
    }
  });
  return items;
}

}  // namespace vorl
