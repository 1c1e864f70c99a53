#include "lib/fix.h"

#include <unordered_map>
#include <unordered_set>

#include "base/path.h"
#include "lib/entry_key.h"
#include "lib/numbered.h"
#include "platform/fs.h"

namespace vorl {

void resolve_conflicts_for(std::vector<Item>& items, bool copy) {
  std::unordered_set<std::string> taken;
  std::unordered_map<std::string, size_t> sources;  // key -> depth: deeper groups are renamed first
  if (!copy) {
    for (const auto& item : items) sources.emplace(entry_key(item.from.path()), paths::depth(item.from.path()));
  }
  size_t depth = 0;  // of the source being placed: a source frees its name only for no deeper ones
  auto is_free = [&](const fs::path& p, const std::string& key) {
    if (taken.contains(key)) return false;
    auto source = sources.find(key);
    return source != sources.end() ? source->second >= depth : !platform::exists_nofollow(p);
  };
  // Where the search for a free number last ended, per colliding name: a candidate that was not
  // free once never becomes free again (taken only grows, the disk is not changed here), so a
  // thousand files named alike cost a thousand probes, not half a million.
  std::unordered_map<std::string, uint64_t> next_n;

  for (auto& item : items) {
    const bool fixable = !item.problem || *item.problem == Problem::Duplicate || *item.problem == Problem::Exists;
    if (fixable) {
      const fs::path from = item.from.path(), to = item.to.path();
      depth = copy ? 0 : paths::depth(from);
      std::string key = entry_key(to);
      if (!is_free(to, key)) {
        const IsFolder folder = platform::is_dir(from) ? IsFolder::Yes : IsFolder::No;
        uint64_t& n = next_n.try_emplace(key + (folder == IsFolder::Yes ? "/" : ""), 2).first->second;
        for (;; ++n) {
          fs::path candidate = numbered(to, n, folder);
          key = entry_key(candidate);
          if (is_free(candidate, key)) {
            item.to = SplitPath(candidate);
            break;
          }
        }
      }
      item.problem.reset();
      taken.insert(std::move(key));
    } else {
      taken.insert(entry_key(item.to.path()));
    }
  }
}

}  // namespace vorl
