/*
 * Steps from box header to box header, asking for 8 or 16 bytes at each, and fetches a payload
 * only for the first match.
 */
#include "meta/bmff.h"

#include "meta/readers.h"

namespace vorl::meta {

std::optional<std::string> top_level_box(const Source& src, std::string_view type) {
  const uint64_t end = src.file.size;
  // Without end >= 8, end - 8 would wrap for a shorter file.
  for (uint64_t s = 0; end >= 8 && s <= end - 8;) {
    auto head = src.bytes(s, 8);
    if (!head) return std::nullopt;
    uint64_t size = be(*head, 0, 4), header = 8;
    if (size == 1) {
      auto large = src.bytes(s + 8, 8);
      if (!large) return std::nullopt;
      size = be(*large, 0, 8);
      header = 16;
    } else if (size == 0) {
      size = end - s;
    }
    // A size of at least header (8 or 16) also guarantees that the loop advances.
    if (size < header || size > end - s) return std::nullopt;
    if (std::string_view(*head).substr(4, 4) == type)
      return size > kLargestBoxRead ? std::nullopt : src.bytes(s + header, size - header);
    s += size;
  }
  return std::nullopt;
}

}  // namespace vorl::meta
