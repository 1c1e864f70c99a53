#include "lib/listing.h"

#include <bit>
#include <functional>

#include "base/text.h"
#include "lib/spread.h"

namespace vorl {

namespace {

uint64_t hash(std::string_view key) { return std::hash<std::string_view>{}(key); }

std::string_view key_at(const Listing& l, std::string_view keys, size_t i) {
  return keys.substr(l.starts[i], l.starts[i + 1] - l.starts[i]);
}

// The part of a slot that holds the hash; the rest holds the entry's index + 1.
uint32_t tag_of(const Listing& l, uint64_t h) { return static_cast<uint32_t>((h >> 32) << l.index_bits); }

void fill_slots(Listing& l) {
  const size_t n = l.types.size();
  l.index_bits = static_cast<int>(std::bit_width(n));
  size_t size = 16;
  while (size < 2 * n) size *= 2;
  l.slots.assign(size, 0);
  const std::string_view keys = l.keys();
  // The keys are hashed on all cores while oneTBB runs; the slots are filled here.
  std::vector<uint64_t> hashes(n);
  spread_items(n, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) hashes[i] = hash(key_at(l, keys, i));
  });
  for (size_t i = 0; i < n; ++i) {
    const uint64_t h = hashes[i];
    size_t at = h & (size - 1);
    while (l.slots[at] != 0) at = (at + 1) & (size - 1);
    l.slots[at] = tag_of(l, h) | static_cast<uint32_t>(i + 1);
  }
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
    l.owned = std::move(entries.names);
    l.starts = std::move(entries.starts);
  } else {
    l.starts.reserve(entries.size() + 1);
    for (size_t i = 0; i < entries.size(); ++i) {
      l.starts.push_back(static_cast<uint32_t>(l.owned.size()));
      l.owned += text::lower(text::lossy(entries.name(i)));
    }
    l.starts.push_back(static_cast<uint32_t>(l.owned.size()));
  }
  l.types = std::move(entries.types);
  fill_slots(l);
  return l;
}

Listing kept_listing(std::string_view names, std::vector<uint32_t> starts, std::vector<EntryType> types) {
  Listing l;
  l.kept = names;
  l.starts = std::move(starts);
  l.types = std::move(types);
  return l;
}

void make_table(Listing& l) {
  if (l.slots.empty()) fill_slots(l);
}

std::optional<EntryType> find(const Listing& l, std::string_view name) {
  std::string folded;
  if (l.rule == CaseRule::Fold) name = folded = text::lower(text::lossy(name));
  const size_t mask = l.slots.size() - 1;
  const uint64_t h = hash(name);
  const uint32_t tag = tag_of(l, h), index_mask = static_cast<uint32_t>((uint64_t{1} << l.index_bits) - 1);
  const std::string_view keys = l.keys();
  for (size_t at = h & mask; l.slots[at] != 0; at = (at + 1) & mask) {
    if ((l.slots[at] & ~index_mask) != tag) continue;
    const size_t i = (l.slots[at] & index_mask) - 1;
    if (key_at(l, keys, i) == name) return l.types[i];
  }
  return std::nullopt;
}

void prefetch(const Listing& l, std::string_view name) {
  // Only exact names can be hashed as given; folding first would cost work that find repeats.
  if (l.rule == CaseRule::Exact) __builtin_prefetch(&l.slots[hash(name) & (l.slots.size() - 1)]);
}

}  // namespace vorl
