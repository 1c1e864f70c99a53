/*
 * Turns a folder's entries into an open-addressing hash table, so that many names can be looked up
 * after reading the folder once. Names lie end to end in one string, cut by offsets, and types
 * share their index. Under the folding rule both stored and sought names are lowercased, so they
 * must go through the same conversion to match.
 */
#include "lib/listing.h"

#include <functional>

#include "base/text.h"

namespace vorl {

namespace {

uint64_t hash(std::string_view key) { return std::hash<std::string_view>{}(key); }

std::string_view key_at(const Listing& l, size_t i) {
  return std::string_view(l.names).substr(l.starts[i], l.starts[i + 1] - l.starts[i]);
}

}  // namespace

std::optional<Listing> list_folder(const std::filesystem::path& folder, CaseRule rule) {
  auto entries = platform::list_dir(folder.empty() ? std::filesystem::path(".") : folder);
  if (!entries) return std::nullopt;
  return listing_of(std::move(*entries), rule);
}

Listing listing_of(platform::Entries entries, CaseRule rule) {
  Listing l;
  l.rule = rule;
  if (rule == CaseRule::Exact) {
    l.names = std::move(entries.names);
    l.starts = std::move(entries.starts);
  } else {
    l.starts.reserve(entries.size() + 1);
    for (size_t i = 0; i < entries.size(); ++i) {
      l.starts.push_back(static_cast<uint32_t>(l.names.size()));
      l.names += text::lower(text::lossy(entries.name(i)));
    }
    // The closing offset lets key_at find the end of the last name.
    l.starts.push_back(static_cast<uint32_t>(l.names.size()));
  }
  l.types = std::move(entries.types);
  // A power of two lets a mask replace the modulo, and staying at most half full guarantees the
  // empty slot that ends each probe.
  size_t size = 16;
  while (size < 2 * l.types.size()) size *= 2;
  l.slots.assign(size, 0);
  for (size_t i = 0; i < l.types.size(); ++i) {
    const uint64_t h = hash(key_at(l, i));
    size_t at = h & (size - 1);
    while (l.slots[at] != 0) at = (at + 1) & (size - 1);
    // The upper half keeps hash bits to skip most string comparisons; the lower half holds index
    // plus one, since 0 marks an empty slot.
    l.slots[at] = (h & ~uint64_t{0xFFFFFFFF}) | (i + 1);
  }
  return l;
}

std::optional<EntryType> find(const Listing& l, std::string_view name) {
  std::string folded;
  if (l.rule == CaseRule::Fold) name = folded = text::lower(text::lossy(name));
  const size_t mask = l.slots.size() - 1;
  const uint64_t h = hash(name), tag = h & ~uint64_t{0xFFFFFFFF};
  for (size_t at = h & mask; l.slots[at] != 0; at = (at + 1) & mask) {
    if ((l.slots[at] & ~uint64_t{0xFFFFFFFF}) != tag) continue;
    const size_t i = (l.slots[at] & 0xFFFFFFFF) - 1;
    if (key_at(l, i) == name) return l.types[i];
  }
  return std::nullopt;
}

void prefetch(const Listing& l, std::string_view name) {
  // Only exact names can be hashed as given; folding first would cost work that find repeats.
  if (l.rule == CaseRule::Exact) __builtin_prefetch(&l.slots[hash(name) & (l.slots.size() - 1)]);
}

}  // namespace vorl
