#include "lib/split_path.h"

#include <mutex>
#include <unordered_set>

namespace vorl {

const std::string* intern_folder(std::string_view text) {
  // Files come folder by folder, so most calls ask for the folder the same thread asked for last.
  thread_local const std::string* last = nullptr;
  if (last && *last == text) return last;
  static std::mutex lock;
  static auto* pool = new std::unordered_set<std::string>();  // kept to the end: items point into it
  std::lock_guard hold(lock);
  last = &*pool->emplace(text).first;
  return last;
}

SplitPath::SplitPath(const std::filesystem::path& p) {
  const std::string& s = p.native();
  const size_t slash = s.rfind('/');
  if (slash == std::string::npos) {
    name = s;
    return;
  }
  dir = intern_folder(std::string_view(s).substr(0, slash + 1));
  name = s.substr(slash + 1);
}

bool SplitPath::plain() const {
  if (!named()) return false;
  std::string_view d(*dir);
  if (d.size() <= 1) return true;  // "" or "/"
  d.remove_suffix(1);
  return !d.ends_with('/') && !d.ends_with("/.");
}

}  // namespace vorl
