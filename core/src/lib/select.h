// Turning command-line paths into the ordered list of files: folders expand to their entries
// (byte order, depth first), then the list is sorted by a SortBy key.
#pragma once
#include <atomic>
#include <compare>
#include <filesystem>
#include <string_view>
#include <vector>

#include "lib/listing.h"
#include "lib/split_path.h"
#include "lib/step.h"

namespace vorl {

namespace fs = std::filesystem;

struct ExpandOptions {
  bool recursive = false;
  bool hidden = false;
  bool folders = false;  // collect folders instead of files
};

std::vector<SplitPath> expand(const std::vector<fs::path>& given, const ExpandOptions& opts);
// listed, when given, keeps each folder's listing for the preview.
std::vector<SplitPath> expand_with(const std::vector<fs::path>& given, const ExpandOptions& opts,
                                   std::atomic<size_t>& progress, const std::atomic<bool>& cancel,
                                   Listings* listed = nullptr);

void sort_files(std::vector<SplitPath>& files, SortBy key, bool descending);

// Names in natural order: ASCII digit runs by value, everything else by lower-cased code points.
std::strong_ordering natural_cmp(std::string_view a, std::string_view b);
// Appends to `out` a key of the name whose byte order is natural_cmp's order, for sorting many
// names by comparing bytes: a run of digits is '0', its length without leading zeros (4 bytes) and
// those digits; any other character is its lower-case bytes and a zero byte.
void append_natural_key(std::string_view name, std::string& out);
// The length of that key, made in `room` only where the name is not all ASCII.
size_t natural_key_size(std::string_view name, std::string& room);

}  // namespace vorl
