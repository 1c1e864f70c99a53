#include "lib/plan.h"

#include <tbb/parallel_for.h>

#include <unordered_set>

#include "base/path.h"
#include "lib/dates.h"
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
  if (name.size() > 255) return Problem::TooLong;
  return std::nullopt;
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
      case TimeSet::Taken: return date_taken(ctx.path).value_or(current);
      case TimeSet::Now: return now();
    }
    return current;
  };
  FileTimes t{pick(last->created, cur.created), pick(last->modified, cur.modified)};
  if (t == cur) return std::nullopt;
  return t;
}

std::vector<Item> preview_to(const std::vector<fs::path>& files, const Pipeline& pipeline, const NameMap& names,
                             const std::optional<OutDir>& out) {
  // Position of each file among the files of its folder, in list order.
  std::vector<size_t> folder_index(files.size());
  {
    std::unordered_map<std::string, size_t> seen;
    for (size_t i = 0; i < files.size(); ++i) {
      auto up = paths::parent(files[i]);
      folder_index[i] = seen[up ? paths::normal(*up) : std::string()]++;
    }
  }

  std::vector<Item> items(files.size());
  tbb::parallel_for(tbb::blocked_range<size_t>(0, files.size()), [&](const tbb::blocked_range<size_t>& r) {
    for (size_t i = r.begin(); i != r.end(); ++i) {
      const fs::path& p = files[i];
      Ctx ctx{p, i, folder_index[i]};
      std::string name;
      if (auto hit = names.empty() ? names.end() : names.find(paths::normal(p)); hit != names.end())
        name = hit->second;
      else
        name = new_name(pipeline, ctx);
      Item& item = items[i];
      item.from = p;
      item.times = new_times(ctx, pipeline);
      item.problem = name_problem(name);
      item.to = out ? out->dir / name : paths::with_file_name(p, name);
    }
  });

  // Cross-item checks, in list order: names that collide with each other or with the disk.
  std::vector<std::string> keys(items.size());
  std::unordered_map<std::string_view, size_t> targets;
  targets.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    keys[i] = paths::key(items[i].to);
    ++targets[keys[i]];
  }
  std::unordered_set<std::string> sources;
  if (!(out && out->copy)) {
    sources.reserve(files.size());
    for (const auto& f : files) sources.insert(paths::key(f));
  }
  for (size_t i = 0; i < items.size(); ++i) {
    Item& item = items[i];
    if (item.problem) continue;
    if (targets[keys[i]] >= 2) item.problem = Problem::Duplicate;
    else if (sources.count(keys[i])) continue;
    else if (!item.times && paths::same(item.from, item.to)) continue;
    else if (platform::exists_nofollow(item.to)) item.problem = Problem::Exists;
  }
  return items;
}

}  // namespace vorl
