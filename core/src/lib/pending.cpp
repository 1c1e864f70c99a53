#include "lib/pending.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

#include <fmt/format.h>

#include "base/path.h"
#include "base/time.h"

namespace vorl {

namespace {

constexpr std::string_view kBatch = "vorl unfinished batch 1\n", kUndo = "vorl unfinished undo 1\n";
constexpr std::string_view kIds = "vorl finished batch 1\n";
constexpr std::string_view kSuffix = ".pending", kIdsSuffix = ".ids";

// Records run to megabytes: their numbers are written straight into the text, not formatted.
void put_number(std::string& out, uint64_t n) {
  char digits[20];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

void put(std::string& out, const SplitPath& p) {
  put_number(out, p.dir->size() + p.name().size());
  out += ':';
  out += *p.dir;
  out += p.name();
}

// A path read back, split as SplitPath splits a whole one (at its last "/").
SplitPath split_text(std::string_view s) {
  const size_t slash = s.rfind('/');
  if (slash == std::string_view::npos) return SplitPath::of_kept(intern_folder(""), keep_name(s));
  return SplitPath::of_kept(intern_folder(s.substr(0, slash + 1)), keep_name(s.substr(slash + 1)));
}

// A cursor over the record; every read fails softly at the end of the bytes.
struct Reader {
  std::string_view s;
  size_t at = 0;
  bool done() const { return at >= s.size(); }
  bool literal(std::string_view w) {
    if (s.substr(at, w.size()) != w) return false;
    at += w.size();
    return true;
  }
  std::optional<uint64_t> number(char end) {
    uint64_t n = 0;
    auto [p, ec] = std::from_chars(s.data() + at, s.data() + s.size(), n);
    if (ec != std::errc() || p == s.data() + s.size() || *p != end) return std::nullopt;
    at = static_cast<size_t>(p - s.data()) + 1;
    return n;
  }
  std::optional<SplitPath> path() {
    auto n = number(':');
    if (!n || *n > s.size() - at) return std::nullopt;
    SplitPath p = split_text(s.substr(at, *n));
    at += *n;
    return p;
  }
};

}  // namespace

fs::path pending_path(const fs::path& journal) {
  fs::path p = journal;
  return p.replace_extension(kSuffix);
}

fs::path journal_of(const fs::path& pending) {
  fs::path p = pending;
  return p.replace_extension(".json");
}

// The hidden names a batch gives files on their way: ours by their prefix, never finished files by
// their extension.
constexpr std::string_view kTempPrefix = ".quorvane-", kTempSuffix = ".tmp";

std::string temp_name(size_t position) {
  static const int pid = platform::process_id();
  const Instant t = now();
  const uint64_t nanos = static_cast<uint64_t>(t.secs) * 1'000'000'000u + t.nanos;
  return fmt::format("{}{}-{}-{}{}", kTempPrefix, pid, nanos, position, kTempSuffix);
}

bool is_temp_name(const fs::path& p) {
  const auto name = paths::file_name(p);
  return name && name->starts_with(kTempPrefix) && name->ends_with(kTempSuffix);
}

Result<Pending> start_pending(const fs::path& journal, Began began) {
  const fs::path path = pending_path(journal);
  auto lock = platform::create_locked(path, began == Began::Batch ? kBatch : kUndo);
  if (!lock) return std::unexpected(lock.error());
  return Pending{path, std::move(*lock)};
}

namespace {

void put_entries(std::string& out, const std::vector<Placed>& placed) {
  size_t bytes = 32;  // the digits at most, so that the text grows once
  for (const auto& e : placed) {
    bytes += e.source.dir->size() + e.source.name().size() + e.at.dir->size() + e.at.name().size() + 2 * 21 + 2 * 20 + 3;
  }
  out.reserve(out.size() + bytes);
  out += "begin ";
  put_number(out, placed.size());
  out += '\n';
  for (const auto& e : placed) {
    put(out, e.source);
    put(out, e.at);
    out += ' ';
    put_number(out, e.id.dev);
    out += ' ';
    put_number(out, e.id.ino);
    out += '\n';
  }
  out += "end\n";
}

}  // namespace

Result<void> record(Pending& p, std::vector<Placed> placed) {
  if (placed.empty()) return {};
  std::string out;
  put_entries(out, placed);
  if (auto r = platform::append_durable(p.lock, out); !r) return r;
  if (p.noted.empty()) {
    p.noted = std::move(placed);
    p.appended = std::move(out);
  } else {
    std::move(placed.begin(), placed.end(), std::back_inserter(p.noted));
    p.appended += out;
  }
  return {};
}

fs::path ids_path(const fs::path& journal) {
  fs::path p = journal;
  return p.replace_extension(kIdsSuffix);
}

std::vector<Placed> ids_of(const std::vector<std::pair<SplitPath, SplitPath>>& pairs,
                           const std::vector<Placed>& known) {
  // A batch notes its files in the order of its pairs, each once, unless a rename fell back to a
  // temporary name or the batch ran in several groups: the two lists are read side by side, and
  // a table of the known entries is made only at the first pair that is not next in them.
  struct Hash {
    size_t operator()(const SplitPath& p) const {
      return std::hash<std::string_view>()(p.name()) ^ std::hash<KeptFolder>()(p.dir);
    }
  };
  std::unordered_map<SplitPath, platform::FileId, Hash> id_of;
  std::vector<Placed> out;
  out.reserve(pairs.size());
  size_t next = 0;
  for (const auto& [source, target] : pairs) {
    if (id_of.empty() && next < known.size() && known[next].source == source) {
      out.push_back({source, target, known[next++].id});
      continue;
    }
    if (id_of.empty()) {
      id_of.reserve(known.size());
      for (const auto& k : known) id_of.try_emplace(k.source, k.id);
    }
    if (auto it = id_of.find(source); it != id_of.end()) out.push_back({source, target, it->second});
  }
  return out;
}

Result<void> write_ids(const fs::path& journal, const std::vector<Placed>& ids) {
  const fs::path path = ids_path(journal);
  if (ids.empty()) {
    if (!platform::exists_nofollow(path)) return {};
    if (auto r = platform::remove_file(path); !r) return r;
    return platform::sync_dir(path.parent_path());
  }
  std::string out(kIds);
  put_entries(out, ids);
  return platform::write_file_atomic(path, out);
}

Result<void> write_ids(const fs::path& journal, const std::vector<std::pair<SplitPath, SplitPath>>& pairs,
                       const Pending& p) {
  // The record's appends read as entries of this file do: the same entries in the same order are
  // the same bytes.
  auto as_noted = [](const std::pair<SplitPath, SplitPath>& pair, const Placed& e) {
    return pair.first == e.source && pair.second == e.at;
  };
  if (!pairs.empty() && std::ranges::equal(pairs, p.noted, as_noted)) {
    return platform::write_file_atomic(ids_path(journal), kIds, p.appended);
  }
  return write_ids(journal, ids_of(pairs, p.noted));
}

namespace {

Result<Recorded> parse(const fs::path& path, std::string_view header) {
  auto bytes = platform::read_file(path);
  if (!bytes) return std::unexpected(bytes.error());
  auto damaged = [&](std::string_view why) {
    return std::unexpected(make_error(fmt::format("{} is damaged ({}); nothing was changed", paths::show(path), why)));
  };
  Reader r{*bytes};
  Recorded rec;
  if (header == kBatch && r.literal(kUndo)) rec.began = Began::Undo;
  else if (!r.literal(header))
    return damaged(header == kBatch ? "not a record of an unfinished batch" : "not a list of identities");
  rec.whole = r.at;
  std::vector<Placed>& out = rec.placed;
  while (!r.done()) {
    const size_t chunk_at = r.at;
    std::vector<Placed> chunk;
    bool whole = false;
    if (!r.literal("begin ")) {
      // An append cut short within its first bytes is torn too (a kill stops a write at a page).
      if (std::string_view("begin ").starts_with(r.s.substr(chunk_at))) {
        rec.torn = true;
        break;
      }
      return damaged(fmt::format("unexpected bytes at offset {}", chunk_at));
    }
    if (auto n = r.number('\n')) {
      for (uint64_t i = 0; i < *n; ++i) {
        auto source = r.path();
        auto at = source ? r.path() : std::nullopt;
        if (!at || !r.literal(" ")) break;
        auto dev = r.number(' ');
        auto ino = dev ? r.number('\n') : std::nullopt;
        if (!ino) break;
        chunk.push_back({std::move(*source), std::move(*at), {*dev, *ino}});
      }
      whole = chunk.size() == *n && r.literal("end\n");
    }
    if (!whole) {
      // Appends are made whole to disk before their names are used: an unfinished last one was
      // never acted on. Anything after it means damage, not a torn write.
      if (r.s.find("\nbegin ", chunk_at) != std::string_view::npos) return damaged("a cut entry");
      rec.torn = true;
      break;
    }
    std::move(chunk.begin(), chunk.end(), std::back_inserter(out));
    rec.whole = r.at;
  }
  return rec;
}

}  // namespace

Result<Recorded> read_pending(const fs::path& path) { return parse(path, kBatch); }

Result<std::optional<std::vector<Placed>>> read_ids(const fs::path& journal) {
  const fs::path path = ids_path(journal);
  if (!platform::exists_nofollow(path)) return std::nullopt;
  auto read = parse(path, kIds);
  if (!read) return std::unexpected(read.error());
  // Written whole, in one piece: anything cut short is damage.
  if (read->torn)
    return std::unexpected(make_error(fmt::format("{} is damaged (a cut entry); nothing was changed", paths::show(path))));
  return std::move(read->placed);
}

std::vector<fs::path> dead_batches(const fs::path& history) {
  std::vector<fs::path> out;
  auto entries = platform::list_dir(history);
  if (!entries) return out;
  for (size_t i = 0; i < entries->size(); ++i) {
    const std::string_view name = entries->name(i);
    if (entries->types[i] == platform::EntryType::Folder || !name.ends_with(kSuffix) || name.starts_with('.')) continue;
    fs::path p = history / name;
    if (platform::try_lock(p)) out.push_back(std::move(p));
  }
  // Descending path order is newest first as long as the journals' stems sort by time.
  std::sort(out.begin(), out.end(), std::greater<>());
  return out;
}

}  // namespace vorl
