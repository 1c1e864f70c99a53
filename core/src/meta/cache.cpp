#include "meta/cache.h"

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "base/path.h"
#include "meta/read.h"
#include "platform/fs.h"

namespace vorl::meta {

namespace {

struct Entry {
  std::optional<Instant> modified;
  Costly costly;  // the parts it was read with
  MapPtr map;
};

struct Cache {
  std::mutex mu;
  std::unordered_map<std::string, Entry> entries;  // by the path's normal form
};

// Never destroyed: freeing a million maps at exit would only cost time.
Cache& cache() {
  static Cache* c = new Cache;
  return *c;
}

}  // namespace

MapPtr load(const std::filesystem::path& p, Costly costly) {
  auto st = platform::status(p);
  std::optional<Instant> modified;
  if (st) modified = st->modified;
  std::string key = paths::normal(p);
  Cache& c = cache();
  {
    std::lock_guard lock(c.mu);
    auto it = c.entries.find(key);
    if (it != c.entries.end() && it->second.modified == modified) {
      if (has(it->second.costly, costly)) return it->second.map;
      costly = costly | it->second.costly;  // read again for both
    }
  }
  // Read without the lock, so one slow file does not hold up the other threads.
  auto map = std::make_shared<const Map>(read(p, st, costly));
  std::lock_guard lock(c.mu);
  c.entries.insert_or_assign(std::move(key), Entry{modified, costly, map});
  return map;
}

}  // namespace vorl::meta
