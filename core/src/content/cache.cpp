#include "content/cache.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

#include "base/bytes.h"
#include "base/time.h"
#include "content/models.h"
#include "platform/fs.h"
#include "platform/plugin.h"

namespace vorl::content {

namespace {

namespace fs = std::filesystem;

// A file is the magic, the number of records (8 bytes), then the records: payload length (4
// bytes), FNV-1a of the payload (8), the payload. Numbers are little-endian. A new layout gets a new magic, so old files are ignored.
constexpr std::string_view magic = "VORLCC1\n";
constexpr size_t fixed_payload = 6 * 8 + 2;  // six numbers, source, whether there are words

uint64_t fnv(std::string_view bytes, uint64_t h = 14695981039346656037ull) {
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

void put(std::string& out, uint64_t v, int bytes = 8) {
  for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 0xff);
}

uint64_t get(std::string_view in, size_t at, size_t bytes = 8) { return le(in, at, bytes); }

using Key = std::tuple<uint64_t, uint64_t, uint64_t, int64_t, Source, uint64_t>;
Key key_of(const CacheEntry& e) { return {e.device, e.inode, e.size, e.modified_ns, e.source, e.producer}; }

struct Store {
  std::mutex mu;
  fs::path file;  // empty: nothing is kept between runs
  fs::path support;
  bool loaded = false;
  bool added = false;
  std::map<Key, CacheEntry> entries;
  std::array<std::optional<uint64_t>, 3> producers;  // by Source
};

Store& store() {
  static Store* s = new Store;  // used by worker threads up to the end of the process
  return *s;
}

std::map<Key, CacheEntry> read_entries(const fs::path& file) {
  std::map<Key, CacheEntry> out;
  auto f = platform::open_in(file);
  if (!f) return out;
  // A file far over the bound is no file this program wrote: cut short, it fails to decode.
  auto bytes = platform::read_at(*f, 0, std::min<uint64_t>(f->size, 2 * cache_max_bytes));
  if (!bytes) return out;
  if (auto entries = decode_cache(*bytes))
    for (CacheEntry& e : *entries) out.insert_or_assign(key_of(e), std::move(e));
  return out;
}

int64_t nanos(const Instant& t) { return t.secs * 1'000'000'000 + t.nanos; }

void add_identity(uint64_t& h, const fs::path& p) {
  h = fnv(p.native(), h);
  if (auto st = platform::status(p)) {
    std::string id;
    put(id, st->size);
    put(id, uint64_t(nanos(st->modified)));
    put(id, st->inode);
    h = fnv(id, h);
  }
}

// Every file in a folder by name, size and time: a model replaced, added or removed shows.
void add_folder(uint64_t& h, const fs::path& dir) {
  auto entries = platform::list_dir(dir);
  if (!entries) return;
  std::vector<std::string> names;
  for (size_t i = 0; i < entries->size(); ++i) names.emplace_back(entries->name(i));
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) add_identity(h, dir / n);
}

// What the words of a source depend on besides the file: the plugin that produced them and the
// data it reads.
uint64_t producer(Source s, const fs::path& support) {
  uint64_t h = fnv(std::string(1, char(s)));
  add_identity(h, platform::plugin_file(s == Source::PdfText ? "pdf" : "vision"));
  if (s == Source::ImageText) {
    const char* prefix = std::getenv("TESSDATA_PREFIX");
    h = fnv(prefix ? prefix : "", h);
  }
  if (s == Source::ImageLabels) {
    add_folder(h, support / "models");
    add_folder(h, "/usr/share/opencv4/haarcascades");
    h = fnv(models_fingerprint(), h);  // the built-in models in use
  }
  return h;
}

std::optional<CacheEntry> entry_for(const fs::path& p, Source s, uint64_t producer) {
  auto st = platform::status(p);
  if (!st || !st->is_regular) return std::nullopt;
  return CacheEntry{st->device, st->inode, st->size, nanos(st->modified), s, producer, now().secs, {}};
}

}  // namespace

std::string encode_cache(const std::vector<CacheEntry>& entries) {
  std::string out(magic);
  put(out, entries.size());
  std::string payload;
  for (const CacheEntry& e : entries) {
    payload.clear();
    for (uint64_t v : {e.device, e.inode, e.size, uint64_t(e.modified_ns), e.producer, uint64_t(e.used)}) put(payload, v);
    payload += char(e.source);
    payload += char(e.words ? 1 : 0);
    if (e.words) payload += *e.words;
    put(out, payload.size(), 4);
    put(out, fnv(payload));
    out += payload;
  }
  return out;
}

std::optional<std::vector<CacheEntry>> decode_cache(std::string_view in) {
  if (!in.starts_with(magic) || in.size() < magic.size() + 8) return std::nullopt;
  uint64_t count = get(in, magic.size());
  std::vector<CacheEntry> out;
  for (size_t at = magic.size() + 8; at < in.size();) {
    if (in.size() - at < 12) return std::nullopt;
    uint64_t len = get(in, at, 4);
    uint64_t sum = get(in, at + 4);
    at += 12;
    if (len < fixed_payload || len > in.size() - at) return std::nullopt;
    std::string_view p = in.substr(at, len);
    at += len;
    if (fnv(p) != sum) return std::nullopt;
    auto source = static_cast<unsigned char>(p[48]), present = static_cast<unsigned char>(p[49]);
    if (source > uint8_t(Source::ImageLabels) || present > 1) return std::nullopt;
    CacheEntry e{get(p, 0), get(p, 8), get(p, 16), int64_t(get(p, 24)), Source(source), get(p, 32), int64_t(get(p, 40)), {}};
    if (present) e.words = std::string(p.substr(fixed_payload));
    out.push_back(std::move(e));
  }
  if (out.size() != count) return std::nullopt;
  return out;
}

void use_support_dir(const fs::path& support) {
  Store& st = store();
  std::lock_guard hold(st.mu);
  bool usable = !support.empty() && support.is_absolute();
  st.support = support;
  st.file = usable ? support / "cache" / "content" : fs::path();
  st.loaded = st.added = false;
  st.entries.clear();
  st.producers = {};
}

std::optional<std::string> remembered(const fs::path& p, Source s,
                                      const std::function<std::optional<std::string>()>& produce) {
  Store& st = store();
  std::optional<uint64_t> prod;
  {
    std::lock_guard hold(st.mu);
    if (!st.file.empty()) {
      if (!st.loaded) {
        // The other threads wait for the entries anyway.
        st.entries = read_entries(st.file);
        st.loaded = true;
      }
      auto& known = st.producers[size_t(s)];
      if (!known) known = producer(s, st.support);
      prod = known;
    }
  }
  if (!prod) return produce();
  auto before = entry_for(p, s, *prod);
  if (!before) return produce();
  {
    std::lock_guard hold(st.mu);
    if (auto it = st.entries.find(key_of(*before)); it != st.entries.end()) {
      it->second.used = before->used;
      return it->second.words;
    }
  }
  std::optional<std::string> words = produce();
  // A file written to while it was read may have given words of neither version.
  auto after = entry_for(p, s, *prod);
  if (!after || key_of(*after) != key_of(*before) || (words && words->size() > cache_max_words_bytes)) return words;
  before->words = words;
  std::lock_guard hold(st.mu);
  st.entries.insert_or_assign(key_of(*before), std::move(*before));
  st.added = true;
  return words;
}

Result<void> save_cache() {
  Store& st = store();
  std::lock_guard hold(st.mu);
  if (st.file.empty() || !st.added) return {};
  auto merged = read_entries(st.file);
  for (const auto& [key, e] : st.entries) {
    auto [it, fresh] = merged.try_emplace(key, e);
    if (!fresh && e.used >= it->second.used) it->second = e;
  }
  std::vector<CacheEntry> keep;
  for (auto& [key, e] : merged) keep.push_back(std::move(e));
  std::stable_sort(keep.begin(), keep.end(), [](const CacheEntry& a, const CacheEntry& b) { return a.used > b.used; });
  size_t bytes = magic.size() + 8, n = 0;
  for (; n < keep.size(); ++n) {
    bytes += 12 + fixed_payload + (keep[n].words ? keep[n].words->size() : 0);
    if (bytes > cache_max_bytes) break;
  }
  keep.resize(n);
  if (auto r = platform::make_dirs(st.file.parent_path()); !r) return r;
  if (auto r = platform::write_file_atomic(st.file, encode_cache(keep)); !r) return r;
  st.added = false;
  return {};
}

}  // namespace vorl::content
