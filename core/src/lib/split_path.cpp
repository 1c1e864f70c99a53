#include "lib/split_path.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "base/path.h"

namespace vorl {

namespace {
KeptTable<const std::string*> folder_texts;
}  // namespace
KeptTable<const std::string*>& KeptFolder::texts = folder_texts;

namespace {

struct Folders {
  std::mutex lock;
  std::unordered_map<std::string, KeptFolder> ids;  // the texts the table points to: nodes never move
  Folders() {
    auto& none = *ids.try_emplace("").first;
    none.second = KeptFolder{KeptFolder::texts.add(&none.first)};  // the first entry: 0
  }
};

Folders& folders() {
  static auto* all = new Folders();  // kept to the end: items point into it
  return *all;
}
// KeptFolder{} reads entry 0 without asking for a folder first.
[[maybe_unused]] const Folders& made_at_start = folders();

}  // namespace

KeptFolder intern_folder(std::string_view text) {
  // Files come folder by folder, so most calls ask for the folder the same thread asked for last.
  thread_local KeptFolder last;
  if (*last == text) return last;
  Folders& all = folders();
  std::lock_guard hold(all.lock);
  auto [at, fresh] = all.ids.try_emplace(std::string(text));
  if (fresh) at->second = KeptFolder{KeptFolder::texts.add(&at->first)};
  last = at->second;
  return last;
}

char* keep_room(size_t size) {
  // Each thread fills chunks of its own; the chunks are listed so that they stay reachable. A chunk
  // is small next to a batch's names, since each thread that names files leaves one part filled.
  constexpr size_t kChunk = size_t{64} << 10;
  thread_local char* at = nullptr;
  thread_local size_t left = 0;
  if (size > left) {
    auto chunk = std::make_unique_for_overwrite<char[]>(std::max(kChunk, size));
    // Room larger than a chunk has a chunk of its own; the thread's chunk goes on being filled.
    if (size < kChunk) at = chunk.get(), left = kChunk;
    char* room = size < kChunk ? nullptr : chunk.get();
    static std::mutex lock;
    static auto* chunks = new std::vector<std::unique_ptr<char[]>>();
    std::lock_guard hold(lock);
    chunks->push_back(std::move(chunk));
    if (room) return room;
  }
  char* room = at;
  at += size;
  left -= size;
  return room;
}

std::string_view keep_name(std::string_view name) {
  if (name.empty()) return {};
  char* room = keep_room(name.size());
  std::memcpy(room, name.data(), name.size());
  return {room, name.size()};
}

SplitPath::SplitPath(const std::filesystem::path& p) {
  const std::string_view s = p.native();
  const size_t slash = s.rfind('/');
  if (slash != std::string_view::npos) dir = intern_folder(s.substr(0, slash + 1));
  const std::string_view kept = keep_name(slash == std::string_view::npos ? s : s.substr(slash + 1));
  at_ = kept.data();
  size_ = static_cast<uint32_t>(kept.size());
}

bool SplitPath::plain() const {
  if (!named()) return false;
  std::string_view d(*dir);
  if (d.size() <= 1) return true;  // "" or "/"
  d.remove_suffix(1);
  return !d.ends_with('/') && !d.ends_with("/.");
}

bool SplitPath::normal() const {
  if (!named()) return false;
  // The folder part ends in "/", and a name never starts a "." component or holds a "/": only
  // the folder part can break the form.
  const std::string& d = *dir;
  for (size_t i = 0; i + 1 < d.size(); ++i) {
    if (d[i] != '/') continue;
    if (d[i + 1] == '/' || (d[i + 1] == '.' && d[i + 2] == '/')) return false;
  }
  return true;
}

bool same_path(const SplitPath& a, const SplitPath& b) {
  if (a.dir == b.dir && a.named() && b.named()) return a.name() == b.name();
  return paths::same(a.path(), b.path());
}

}  // namespace vorl
