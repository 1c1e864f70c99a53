#include "lib/journal.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "base/datefmt.h"
#include "base/path.h"
#include "base/text.h"
#include "platform/fs.h"

namespace vorl {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

ordered_json time_json(Instant t) {
  ordered_json o;
  o["secs_since_epoch"] = t.secs;
  o["nanos_since_epoch"] = t.nanos;
  return o;
}

Result<std::string> encode(const Journal& j) {
  const Error bad_utf8 = make_error("path contains invalid UTF-8 characters");
  const Error before_epoch = make_error("SystemTime must be later than UNIX_EPOCH");
  auto path_json = [](const fs::path& p) -> std::optional<ordered_json> {
    if (!text::is_utf8(p.native())) return std::nullopt;
    return ordered_json(p.native());
  };
  ordered_json pairs = ordered_json::array();
  for (const auto& [from, to] : j.pairs) {
    auto a = path_json(from), b = path_json(to);
    if (!a || !b) return std::unexpected(bad_utf8);
    pairs.push_back(ordered_json::array({*a, *b}));
  }
  ordered_json times = ordered_json::array();
  for (const auto& t : j.times) {
    auto p = path_json(t.path);
    if (!p) return std::unexpected(bad_utf8);
    if (t.created.secs < 0 || t.modified.secs < 0) return std::unexpected(before_epoch);
    times.push_back(ordered_json::array({*p, time_json(t.created), time_json(t.modified)}));
  }
  ordered_json doc;
  doc["pairs"] = std::move(pairs);
  doc["copy"] = j.copy;
  doc["times"] = std::move(times);
  return doc.dump(2);
}

// ---- reading ----------------------------------------------------------------------------------

std::optional<fs::path> path_of(const json& v) {
  if (!v.is_string()) return std::nullopt;
  return fs::path(v.get_ref<const std::string&>());
}

std::optional<std::pair<fs::path, fs::path>> pair_of(const json& v) {
  if (!v.is_array() || v.size() != 2) return std::nullopt;
  auto a = path_of(v[0]), b = path_of(v[1]);
  if (!a || !b) return std::nullopt;
  return std::pair{std::move(*a), std::move(*b)};
}

std::optional<std::vector<std::pair<fs::path, fs::path>>> pairs_of(const json& v) {
  if (!v.is_array()) return std::nullopt;
  std::vector<std::pair<fs::path, fs::path>> out;
  out.reserve(v.size());
  for (const auto& e : v) {
    auto p = pair_of(e);
    if (!p) return std::nullopt;
    out.push_back(std::move(*p));
  }
  return out;
}

// {"secs_since_epoch": s, "nanos_since_epoch": n} or [s, n]; nanoseconds beyond a second carry.
std::optional<Instant> instant_of(const json& v) {
  const json *secs = nullptr, *nanos = nullptr;
  if (v.is_array() && v.size() == 2) {
    secs = &v[0];
    nanos = &v[1];
  } else if (v.is_object()) {
    for (const auto& [k, x] : v.items()) {
      if (k == "secs_since_epoch") secs = &x;
      else if (k == "nanos_since_epoch") nanos = &x;
      else return std::nullopt;
    }
  }
  if (!secs || !nanos || !secs->is_number_unsigned() || !nanos->is_number_unsigned()) return std::nullopt;
  const uint64_t s = secs->get<uint64_t>(), n = nanos->get<uint64_t>();
  if (n > UINT32_MAX) return std::nullopt;
  const uint64_t total = s + n / 1'000'000'000;
  if (total < s || total > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
  return Instant{static_cast<int64_t>(total), static_cast<uint32_t>(n % 1'000'000'000)};
}

std::optional<JournalTimes> times_of(const json& v) {
  if (!v.is_array() || v.size() != 3) return std::nullopt;
  auto p = path_of(v[0]);
  auto c = instant_of(v[1]), m = instant_of(v[2]);
  if (!p || !c || !m) return std::nullopt;
  return JournalTimes{std::move(*p), *c, *m};
}

std::optional<Journal> object_form(const json& v) {
  if (!v.is_object() || !v.contains("pairs")) return std::nullopt;
  Journal j;
  auto pairs = pairs_of(v["pairs"]);
  if (!pairs) return std::nullopt;
  j.pairs = std::move(*pairs);
  if (auto c = v.find("copy"); c != v.end()) {
    if (!c->is_boolean()) return std::nullopt;
    j.copy = c->get<bool>();
  }
  if (auto t = v.find("times"); t != v.end()) {
    if (!t->is_array()) return std::nullopt;
    for (const auto& e : *t) {
      auto times = times_of(e);
      if (!times) return std::nullopt;
      j.times.push_back(std::move(*times));
    }
  }
  return j;
}

// The reader's message without its "[json.exception.parse_error.101] " tag.
std::string reader_message(const std::exception& e) {
  std::string_view m = e.what();
  if (m.starts_with('[')) {
    if (auto end = m.find("] "); end != std::string_view::npos) m.remove_prefix(end + 2);
  }
  return std::string(m);
}

}  // namespace

fs::path journal_path(const fs::path& folder, Instant started) {
  // Fixed-width fields: the byte order of the names is their order in time.
  return folder / (format_time(started, "%Y%m%d-%H%M%S%.6f").value_or("") + ".json");
}

Result<void> write_journal(const fs::path& file, const Journal& j) {
  auto bytes = encode(j);
  if (!bytes) return std::unexpected(bytes.error());
  return platform::write_file_atomic(file, *bytes);
}

Result<Journal> read_journal(const fs::path& file) {
  auto bytes = platform::read_file(file);
  if (!bytes) return std::unexpected(bytes.error());
  json v;
  try {
    v = json::parse(*bytes);
  } catch (const json::exception& e) {
    return std::unexpected(make_error(reader_message(e)));
  }
  if (auto j = object_form(v)) return std::move(*j);
  if (auto pairs = pairs_of(v)) return Journal{std::move(*pairs), false, {}};
  return std::unexpected(make_error("data did not match any variant of untagged enum Any"));
}

std::vector<fs::path> history(const fs::path& folder) {
  auto entries = platform::list_dir(folder);
  if (!entries) return {};
  std::vector<std::string> names;
  for (auto& e : *entries) {
    if (paths::extension(e.name) == "json") names.push_back(std::move(e.name));
  }
  std::sort(names.begin(), names.end(), std::greater<>());
  std::vector<fs::path> out;
  out.reserve(names.size());
  for (const auto& n : names) out.push_back(folder / n);
  return out;
}

std::optional<fs::path> last_undoable(const fs::path& folder) {
  for (auto& p : history(folder)) {
    auto j = read_journal(p);
    if (j && !j->copy) return std::move(p);
  }
  return std::nullopt;
}

}  // namespace vorl
