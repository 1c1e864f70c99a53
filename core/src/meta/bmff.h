// Boxes of the ISO base media file format (MP4, MOV, HEIF, AVIF): walking the boxes of a payload
// and reading a payload's fields, never beyond the bytes given; and a file's top-level boxes.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace vorl::meta {

struct Source;

struct Box {
  std::string_view type, payload;
};

// Calls f(box) for each box in `b` (64-bit and to-the-end sizes too) until f returns false; false
// when a box does not fit.
template <class F>
bool each_box(std::string_view b, F&& f) {
  while (!b.empty()) {
    if (b.size() < 8) return false;
    uint64_t size = be(b, 0, 4), header = 8;
    if (size == 1) {
      if (b.size() < 16) return false;
      size = be(b, 8, 8);
      header = 16;
    } else if (size == 0) {
      size = b.size();
    }
    if (size < header || size > b.size()) return false;
    if (!f(Box{b.substr(4, 4), b.substr(header, size - header)})) return true;
    b.remove_prefix(size);
  }
  return true;
}

// The payload of the first box of a type in `b`; nothing when there is none, or a box before it
// does not fit.
inline std::optional<std::string_view> find_box(std::string_view b, std::string_view type) {
  std::optional<std::string_view> found;
  each_box(b, [&](const Box& box) {
    if (box.type == type) found = box.payload;
    return !found;
  });
  return found;
}

// Reads big-endian fields off the front of a payload; `ok` turns false at the first that is not
// there, and every later one reads as 0.
struct BoxFields {
  std::string_view b;
  size_t at = 0;
  bool ok = true;
  uint64_t take(size_t n) {
    if (!ok || n > 8 || at > b.size() || n > b.size() - at) return ok = false, 0;
    at += n;
    return be(b, at - n, n);
  }
  void skip(uint64_t n) {
    if (!ok || at > b.size() || n > b.size() - at) return void(ok = false);
    at += static_cast<size_t>(n);
  }
};

// The most bytes read of one box or item: a movie box, a HEIF file's metadata, its Exif item.
constexpr uint64_t kLargestBoxRead = 64 << 20;

// The payload of a file's first top-level box of a type: nothing when there is none, or when it is
// larger than kLargestBoxRead.
std::optional<std::string> top_level_box(const Source& src, std::string_view type);

}  // namespace vorl::meta
