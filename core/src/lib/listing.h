// One folder's entries, listed once and kept compactly (one buffer of names and a hash table of
// positions), so that a batch of a million names asks the disk once per folder instead of once per
// name: whether a name is taken, and whether an entry is a folder.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lib/entry_key.h"
#include "platform/fs.h"

namespace vorl {

using platform::EntryType;

struct Listing {
  CaseRule rule = CaseRule::Exact;
  std::string names;             // the entries' keys, one after the other
  std::vector<uint32_t> starts;  // where each key begins in names; one more at the end
  std::vector<EntryType> types;
  // Open addressing: the key's hash's high half above entry index + 1; 0 when free. A name that
  // is not there rarely gets past the hash, so its lookup seldom reads a key.
  std::vector<uint64_t> slots;
};

// Nothing when the folder cannot be listed.
std::optional<Listing> list_folder(const std::filesystem::path& folder, CaseRule rule);
// Takes the entries over: names compared as they are keep their buffer.
Listing listing_of(platform::Entries entries, CaseRule rule);

// The folders a walk listed (compared as they are), by their interned folder part ("dir/"): the
// preview asks these instead of reading the folders again.
using Listings = std::unordered_map<const std::string*, Listing>;
// The type of the entry of that name, compared by the folder's rule; nothing when there is none.
std::optional<EntryType> find(const Listing& listing, std::string_view name);
// Asks for the part of the table that find reads first for that name: a caller going through
// many names does this some names ahead, so that the reads from memory overlap.
void prefetch(const Listing& listing, std::string_view name);
// How many names ahead.
inline constexpr size_t kFindAhead = 8;

}  // namespace vorl
