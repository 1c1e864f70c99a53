// One metadata value (text, number or point in time) and the map of a file's values by token
// name. A map is built once, then shared read-only between the cache and every caller.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/time.h"

namespace vorl::meta {

struct Val {
  using Text = std::string;
  using Num = double;
  using Time = Instant;
  std::variant<Text, Num, Time> v;
};

// Keys are the static token names; a file has a few dozen at most, so a flat list beats a tree.
struct Map {
  std::vector<std::pair<std::string_view, Val>> items;

  // Keys are short literals, mostly the very same one, else differing in length or first letter:
  // a file's map is searched a few hundred times as it is filled, and a call to compare bytes for
  // each key it passes showed in the profile of a metadata preview.
  static bool same_key(std::string_view a, std::string_view b) {
    return a.size() == b.size() && (a.data() == b.data() || a.empty() || (a[0] == b[0] && a == b));
  }
  const Val* find(std::string_view key) const {
    for (const auto& [k, v] : items)
      if (same_key(k, key)) return &v;
    return nullptr;
  }
  bool has(std::string_view key) const { return find(key) != nullptr; }
  void set(std::string_view key, Val v) {  // a later value replaces an earlier one
    for (auto& [k, old] : items)
      if (same_key(k, key)) {
        old = std::move(v);
        return;
      }
    items.emplace_back(key, std::move(v));
  }
};

using MapPtr = std::shared_ptr<const Map>;

}  // namespace vorl::meta
