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
  std::string owned;             // the entries' keys, one after the other, when the listing holds them;
  std::string_view kept;         // else the names a walk kept for the process (keep_room)
  std::vector<uint32_t> starts;  // where each key begins in keys(); one more at the end
  std::vector<EntryType> types;
  // Open addressing: the entry's index + 1 in the low `index_bits`, the key's hash's high bits above
  // it; 0 when free. A name that is not there rarely gets past the hash, so its lookup seldom reads
  // a key.
  std::vector<uint32_t> slots;
  int index_bits = 0;

  std::string_view keys() const { return kept.data() ? kept : std::string_view(owned); }
};

// Nothing when the folder cannot be listed.
std::optional<Listing> list_folder(const std::filesystem::path& folder, CaseRule rule);
// Takes the entries over: names compared as they are keep their buffer.
Listing listing_of(platform::Entries entries, CaseRule rule);
// A walked folder's listing (compared as they are), whose names a walk kept for the process: its
// files' paths point into them too. Its hash table is left to make_table, so that the table is not
// held while the files are sorted (8 MB for a million names).
Listing kept_listing(std::string_view names, std::vector<uint32_t> starts, std::vector<EntryType> types);
// Makes the table that find and prefetch read, where it is not made yet.
void make_table(Listing& listing);

// The folders a walk listed (compared as they are), by their interned folder part ("dir/"): the
// preview asks these instead of reading the folders again.
using Listings = std::unordered_map<KeptFolder, Listing>;
// The type of the entry of that name, compared by the folder's rule; nothing when there is none.
std::optional<EntryType> find(const Listing& listing, std::string_view name);
// Asks for the part of the table that find reads first for that name: a caller going through
// many names does this some names ahead, so that the reads from memory overlap.
void prefetch(const Listing& listing, std::string_view name);
// How many names ahead.
inline constexpr size_t kFindAhead = 8;

}  // namespace vorl
