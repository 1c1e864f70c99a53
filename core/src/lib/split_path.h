// A path kept as its folder part, interned once, and its last name, kept in a shared arena: a
// million files of one folder cost one copy of the folder, a million names' bytes and 24 bytes
// each. The bytes are exactly those given; path() gives them back as a whole path.
// The folders and the names' arena live as long as the process and are never freed: a run is one
// process, and its paths are used up to its end. Every path split is kept, so a caller that splits
// paths over and over in one process keeps them all. Both conversions are explicit: a whole path
// is built on the heap, and a split one keeps its name for good.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace vorl {

// One shared copy of a folder's text (up to and including its last "/"); equal texts give one
// pointer. Like kept names, it lives as long as the process. Safe to call from several threads.
const std::string* intern_folder(std::string_view text);
// A copy of a name that lives as long as the process, from chunks of the calling thread.
std::string_view keep_name(std::string_view name);
// Room for `size` bytes that lives as long as the process, for many names written at once.
char* keep_room(size_t size);

struct SplitPath {
  const std::string* dir = intern_folder("");  // "" when the path has no "/"
  std::string_view name;                         // after the last "/": never holds one

  SplitPath() = default;
  explicit SplitPath(const std::filesystem::path& p);  // a whole path splits without loss
  SplitPath(const std::string* folder, std::string_view leaf) : dir(folder), name(keep_name(leaf)) {}
  // With a name already kept (keep_name, keep_room): not copied again.
  static SplitPath of_kept(const std::string* folder, std::string_view kept) {
    SplitPath p;
    p.dir = folder;
    p.name = kept;
    return p;
  }

  std::string text() const {
    std::string s;
    s.reserve(dir->size() + name.size());
    s.append(*dir).append(name);
    return s;
  }
  std::filesystem::path path() const { return std::filesystem::path(text()); }
  // Whether name is the last component as base/path sees it: not empty, "." or "..".
  bool named() const { return !name.empty() && name != "." && name != ".."; }
  // Whether, besides, the folder part is the parent as base/path gives it back: no "//" or "/./"
  // just before the name.
  bool plain() const;
  // Whether the whole path is in normal form as base/path sees it (no "//", "." or trailing "/"),
  // told from the folder part without building the path.
  bool normal() const;

  bool operator==(const SplitPath& o) const { return dir == o.dir && name == o.name; }
  friend bool operator==(const SplitPath& a, const std::filesystem::path& b) {
    const std::string& s = b.native();
    return s.size() == a.dir->size() + a.name.size() && s.starts_with(*a.dir) && s.ends_with(a.name);
  }
};

// Whether two paths name one entry, without building them where their folder parts are one.
bool same_path(const SplitPath& a, const SplitPath& b);

}  // namespace vorl
