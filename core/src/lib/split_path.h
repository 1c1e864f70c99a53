// A path kept as its folder part, interned once, and its last name, kept in a shared arena: a
// million files of one folder cost one copy of the folder, a million names' bytes and 16 bytes
// each. The bytes are exactly those given; path() gives them back as a whole path.
// The folders and the names' arena live as long as the process and are never freed: a run is one
// process, and its paths are used up to its end. Every path split is kept, so a caller that splits
// paths over and over in one process keeps them all. Both conversions are explicit: a whole path
// is built on the heap, and a split one keeps its name for good.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "lib/kept_table.h"

namespace vorl {

// A folder's text (up to and including its last "/"; "" for none), kept once for the process as a
// number into its table of folders: equal texts give one number. It reads like a pointer to the
// text (*dir, dir->size()) and is compared and hashed like one.
struct KeptFolder {
  uint32_t id = 0;  // 0 is ""

  const std::string& operator*() const { return *texts[id]; }
  const std::string* operator->() const { return texts[id]; }
  bool operator==(const KeptFolder&) const = default;
  auto operator<=>(const KeptFolder&) const = default;  // some order, for grouping

  // A reference, not the table: code outside the core that reads the table inline would make
  // the loader copy its 512 KiB of chunk pointers into the program at every start.
  static KeptTable<const std::string*>& texts;
};

// The folder of that text. Like kept names, it lives as long as the process. Safe to call from
// several threads.
KeptFolder intern_folder(std::string_view text);
// A copy of a name that lives as long as the process, from chunks of the calling thread.
std::string_view keep_name(std::string_view name);
// Room for `size` bytes that lives as long as the process, for many names written at once.
char* keep_room(size_t size);

// 16 bytes: the name as a pointer and a length of 32 bits, the folder as its number.
struct SplitPath {
  SplitPath() = default;
  explicit SplitPath(const std::filesystem::path& p);  // a whole path splits without loss
  SplitPath(KeptFolder folder, std::string_view leaf) : SplitPath(of_kept(folder, keep_name(leaf))) {}
  // With a name already kept (keep_name, keep_room): not copied again.
  static SplitPath of_kept(KeptFolder folder, std::string_view kept) {
    SplitPath p;
    p.at_ = kept.data();
    p.size_ = static_cast<uint32_t>(kept.size());
    p.dir = folder;
    return p;
  }

  std::string_view name() const { return {at_, size_}; }  // after the last "/": never holds one

  std::string text() const {
    std::string s;
    s.reserve(dir->size() + size_);
    s.append(*dir).append(name());
    return s;
  }
  std::filesystem::path path() const { return std::filesystem::path(text()); }
  // Whether name is the last component as base/path sees it: not empty, "." or "..".
  bool named() const { return size_ != 0 && name() != "." && name() != ".."; }
  // Whether, besides, the folder part is the parent as base/path gives it back: no "//" or "/./"
  // just before the name.
  bool plain() const;
  // Whether the whole path is in normal form as base/path sees it (no "//", "." or trailing "/"),
  // told from the folder part without building the path.
  bool normal() const;

  bool operator==(const SplitPath& o) const { return dir == o.dir && name() == o.name(); }
  friend bool operator==(const SplitPath& a, const std::filesystem::path& b) {
    const std::string& s = b.native();
    return s.size() == a.dir->size() + a.size_ && s.starts_with(*a.dir) && s.ends_with(a.name());
  }

 private:
  const char* at_ = nullptr;
  uint32_t size_ = 0;

 public:
  KeptFolder dir;  // "" when the path has no "/"
};
static_assert(sizeof(SplitPath) == 16);

// Whether two paths name one entry, without building them where their folder parts are one.
bool same_path(const SplitPath& a, const SplitPath& b);

}  // namespace vorl

template <>
struct std::hash<vorl::KeptFolder> {
  size_t operator()(vorl::KeptFolder f) const noexcept { return f.id * size_t{0x9E3779B97F4A7C15u}; }
};
