#include "meta/cache.h"

#include <array>
#include <optional>
#include <string>

#include "base/path.h"
#include "meta/read.h"
#include "meta/readers.h"
#include "platform/fs.h"

namespace vorl::meta {

namespace {

struct Entry {
  std::string key;  // the path's normal form; empty for a free slot
  std::optional<Instant> modified;
  Costly costly;  // the parts it was read with
  Tokens tokens;  // and the tokens
  MapPtr map;
};

// A file's map is asked for by each step of a batch that names it, one step after the other on
// the thread that names that file. So each thread keeps only the maps it read last: a batch of a
// million files holds a few maps, not a million of them (each first touch of a new page of memory
// costs more than reading a small file's head).
constexpr size_t kRecent = 4;

thread_local std::array<Entry, kRecent> recent;
thread_local size_t next_slot = 0;

}  // namespace

MapPtr load(const std::string& p, Costly costly, Listed listed, Tokens tokens) {
  // A file listed as a regular one is opened at once, its path looked up once, and its status
  // asked of it only when a token needs it (the reader learns its size from reading it).
  // Anything else (a link, a name gone or changed since) has its status taken first, so that
  // nothing but a regular file is ever opened.
  Result<platform::Status> st = std::unexpected(Error{});  // not taken
  auto open_listed = [&]() -> std::optional<Source> {
    auto file = platform::open_listed(p);
    if (!file) return std::nullopt;
    if (!has(costly, Costly::Status)) return open_source(p, std::move(*file));  // fails for anything but a regular file
    st = platform::status(*file);
    if (!st || !st->is_regular) return std::nullopt;
    return open_source(p, std::move(*file), st->size);
  };
  // A listed file whose tokens come from its name, status and attributes alone is not opened,
  // and has its status taken only when a token needs it.
  const bool unread = listed == Listed::RegularFile && !tokens.any_of(kFromContent);
  std::optional<Source> src = listed == Listed::RegularFile && !unread ? open_listed() : std::nullopt;
  if (!src && (!unread || has(costly, Costly::Status))) st = platform::status(p);
  if (st || (!src && !unread)) costly = costly | Costly::Status;  // taken, so the map has what it gave
  std::optional<Instant> modified;
  if (st) modified = st->modified;
  std::string key = paths::normal_text(p);
  Entry* slot = nullptr;
  for (Entry& e : recent) {
    if (e.key != key || !e.map) continue;
    if (e.modified == modified && has(e.costly, costly) && e.tokens.covers(tokens)) return e.map;
    if (e.modified == modified) costly = costly | e.costly, tokens = tokens | e.tokens;  // read again for both
    slot = &e;
  }
  if (!slot) slot = &recent[next_slot++ % kRecent];
  auto map = std::make_shared<const Map>(read(p, st, costly, std::move(src), tokens));
  *slot = Entry{std::move(key), modified, costly, tokens, map};
  return map;
}

}  // namespace vorl::meta
