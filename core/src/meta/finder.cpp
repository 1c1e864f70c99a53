// What Finder records about a file in extended attributes: its tags and when it was last opened.
#include <plist/plist.h>

#include <cstring>

#include "base/bytes.h"
#include "base/library.h"
#include "base/text.h"
#include "meta/readers.h"
#include "platform/fs.h"

namespace vorl::meta {

namespace {

// libplist, loaded by base/library the first time a file has Finder's tags: most files have none.
// Each member is the plist_ function of its name, of the type its header declares.
#define VORL_PLIST_FUNCTIONS(X) \
  X(from_memory) X(get_node_type) X(array_get_size) X(array_get_item) X(get_string_ptr) X(free)
#define VORL_PLIST_MEMBER(f) decltype(&plist_##f) f;
#define VORL_PLIST_FIND(f) &&s.find(p.f, "plist_" #f)

struct Plist {
  VORL_PLIST_FUNCTIONS(VORL_PLIST_MEMBER)
};

const Plist* plist() {
  static Plist p;
  static const bool loaded =
      library::load({.name = "libplist", .file = "libplist-2.0.so.3", .without = "Finder tags were not read"},
                    [](library::Symbols& s) { return true VORL_PLIST_FUNCTIONS(VORL_PLIST_FIND); })
          .has_value();
  return loaded ? &p : nullptr;
}

// Finder's own form: a property list holding an array of strings, each a tag name optionally
// followed by a line feed and a colour number.
std::optional<std::vector<std::string>> apple_tags(const fs::path& p) {
  auto raw = platform::get_xattr(p, "user.com.apple.metadata:_kMDItemUserTags");
  if (!raw || raw->empty()) return std::nullopt;
  const Plist* api = plist();
  if (!api) return std::nullopt;
  plist_t root = nullptr;
  api->from_memory(raw->data(), static_cast<uint32_t>(raw->size()), &root);
  if (!root) return std::nullopt;
  std::optional<std::vector<std::string>> out;
  if (api->get_node_type(root) == PLIST_ARRAY) {
    out.emplace();
    uint32_t n = api->array_get_size(root);
    for (uint32_t i = 0; i < n && out; ++i) {
      plist_t item = api->array_get_item(root, i);
      uint64_t len = 0;
      const char* s = item && api->get_node_type(item) == PLIST_STRING ? api->get_string_ptr(item, &len) : nullptr;
      if (!s) {
        out.reset();
        break;
      }
      std::string_view tag(s, len);
      out->push_back(text::lossy(tag.substr(0, tag.find('\n'))));
    }
  }
  api->free(root);
  return out;
}

// The freedesktop form: names separated by commas.
std::optional<std::vector<std::string>> xdg_tags(const fs::path& p) {
  auto raw = platform::get_xattr(p, "user.xdg.tags");
  if (!raw) return std::nullopt;
  std::vector<std::string> out;
  std::string_view rest = *raw;
  while (!rest.empty()) {
    size_t comma = rest.find(',');
    std::string piece = text::lossy(rest.substr(0, comma));
    if (auto tag = text::trim(piece); !tag.empty()) out.emplace_back(tag);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::vector<std::string>> finder_tags(const fs::path& p) {
  if (auto tags = apple_tags(p)) return tags;
  return xdg_tags(p);
}

std::optional<Instant> last_opened(const fs::path& p, std::optional<Instant> accessed) {
  auto raw = platform::get_xattr(p, "user.com.apple.lastuseddate#PS", 16);
  if (!raw || raw->size() != 16) return accessed;
  int64_t secs = static_cast<int64_t>(le(*raw, 0, 8));
  uint64_t nanos = le(*raw, 8, 8);
  // An attribute that is not a valid date counts as no attribute.
  if (secs < 0 || nanos > UINT32_MAX) return accessed;
  if (__builtin_add_overflow(secs, static_cast<int64_t>(nanos / 1000000000), &secs)) return accessed;
  return Instant{secs, static_cast<uint32_t>(nanos % 1000000000)};
}

}  // namespace vorl::meta
