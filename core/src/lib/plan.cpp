#include "lib/plan.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "base/path.h"
#include "lib/dates.h"
#include "meta/readers.h"
#include "platform/fs.h"

namespace vorl {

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
  if (name.find_first_of(std::string_view("\0/:", 3)) != std::string_view::npos) return Problem::Illegal;
  // Control characters would reach every terminal and script that lists the folder; "." and ".."
  // name the folder itself and its parent.
  if (std::ranges::any_of(name, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }) ||
      name == "." || name == "..")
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
      case TimeSet::Added: return date_added(ctx.path).value_or(current);
      case TimeSet::Taken: return meta::date_taken(ctx.path).value_or(current);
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
  uint64_t hash;
  uint32_t index;
  bool operator<(const Hashed& o) const { return hash < o.hash || (hash == o.hash && index < o.index); }
};

// Above this many targets in one folder, the folder is listed rather than asked name by name.
constexpr size_t kListAbove = 256;

uint64_t hash_key(const fs::path& p) { return std::hash<std::string>{}(paths::key(p)); }

}  // namespace

std::vector<Item> preview_to(std::vector<fs::path> files, const Pipeline& pipeline, const NameMap& names,
                             const std::optional<OutDir>& out, std::atomic<size_t>* progress) {
  const size_t n = files.size();
  // Position of each file among the files of its folder, in list order.
  std::vector<uint32_t> folder_index(n);
  {
    std::unordered_map<std::string, uint32_t> seen;
    for (size_t i = 0; i < n; ++i) {
      auto up = paths::parent(files[i]);
      folder_index[i] = seen[up ? paths::normal(*up) : std::string()]++;
    }
  }

  const bool copying = out && out->copy;
  std::vector<Item> items(n);
  std::vector<Hashed> targets(n), sources(copying ? 0 : n);
  tbb::parallel_for(tbb::blocked_range<size_t>(0, n), [&](const tbb::blocked_range<size_t>& r) {
    for (size_t i = r.begin(); i != r.end(); ++i) {
      const fs::path& p = files[i];
      Ctx ctx{p, i, folder_index[i]};
      std::string name;
      if (auto hit = names.empty() ? names.end() : names.find(paths::normal(p)); hit != names.end())
        name = hit->second;
      else
        name = new_name(pipeline, ctx);
      Item& item = items[i];
      item.times = new_times(ctx, pipeline);
      item.problem = name_problem(name);
      if (!item.problem && name.starts_with('.') && hides_name(paths::file_name(p).value_or(""), name))
        item.problem = Problem::Empty;
      item.to = out ? paths::join(out->dir, name) : paths::with_file_name(p, name);
      targets[i] = {hash_key(item.to), static_cast<uint32_t>(i)};
      if (!copying) sources[i] = {hash_key(p), static_cast<uint32_t>(i)};
      item.from = std::move(files[i]);
    }
    if (progress) progress->fetch_add(r.size(), std::memory_order_relaxed);
  });
  files = {};

  // Cross-item checks: targets that collide with each other, with a file of the batch, or with the disk.
  std::sort(targets.begin(), targets.end());
  std::sort(sources.begin(), sources.end());
  std::vector<uint8_t> shared(n, 0);  // the target's key is another item's target too
  for (size_t a = 0; a < n;) {
    size_t b = a + 1;
    while (b < n && targets[b].hash == targets[a].hash) ++b;
    if (b - a > 1) {
      std::vector<std::pair<std::string, uint32_t>> keys;
      for (size_t k = a; k < b; ++k) keys.emplace_back(paths::key(items[targets[k].index].to), targets[k].index);
      std::sort(keys.begin(), keys.end());
      for (size_t k = 0; k < keys.size(); ++k)
        if ((k > 0 && keys[k - 1].first == keys[k].first) || (k + 1 < keys.size() && keys[k + 1].first == keys[k].first))
          shared[keys[k].second] = 1;
    }
    a = b;
  }
  // Whether anything stands at a target (a final link not followed). Looking up a name that is not
  // there is slow on large folders, so a folder that many targets go into is listed once instead.
  std::unordered_map<std::string, std::optional<std::unordered_set<std::string>>> listed;
  std::unordered_map<std::string, size_t> per_folder;
  auto folder_of = [](const fs::path& p) {
    auto up = paths::parent(p);
    return up ? paths::normal(*up) : std::string();
  };
  auto occupied = [&](const fs::path& to, const std::string& folder) {
    auto name = paths::file_name(to);
    if (!name || folder.empty() || per_folder[folder] < kListAbove) return platform::exists_nofollow(to);
    auto& entries = listed[folder];
    if (!entries) {
      auto list = platform::list_dir(folder);
      if (!list) return platform::exists_nofollow(to);
      entries.emplace();
      for (auto& e : *list) entries->insert(std::move(e.name));
    }
    return entries->count(*name) > 0;
  };
  auto is_source = [&](const Item& item) {
    const uint64_t h = hash_key(item.to);
    auto it = std::lower_bound(sources.begin(), sources.end(), Hashed{h, 0});
    if (it == sources.end() || it->hash != h) return false;
    const std::string key = paths::key(item.to);
    for (; it != sources.end() && it->hash == h; ++it)
      if (paths::key(items[it->index].from) == key) return true;
    return false;
  };
  std::vector<size_t> ask_disk;
  for (Item& item : items) {
    if (item.problem) continue;
    const size_t i = static_cast<size_t>(&item - items.data());
    if (shared[i]) item.problem = Problem::Duplicate;
    // A source is renamed away before its target is needed only when it is no shallower: groups
    // run deepest first, so a target that a shallower item is leaving is still occupied.
    else if (is_source(item)) {
      if (paths::depth(item.to) < paths::depth(item.from)) item.problem = Problem::Exists;
    }
    else if (!item.times && paths::same(item.from, item.to)) continue;
    else ask_disk.push_back(i);
  }
  std::vector<std::string> folders;
  folders.reserve(ask_disk.size());
  for (size_t i : ask_disk) ++per_folder[folders.emplace_back(folder_of(items[i].to))];
  for (size_t k = 0; k < ask_disk.size(); ++k)
    if (occupied(items[ask_disk[k]].to, folders[k])) items[ask_disk[k]].problem = Problem::Exists;
  return items;
}

}  // namespace vorl
