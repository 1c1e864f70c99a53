// The file list read from standard input: entries are never empty and never hold the separator
// (a NUL when the input has one, else a line feed), they keep every other byte in order, and the
// entries joined again split into the same entries.
#include <string>

#include "cli/src/file_list.h"
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const char sep = in.find('\0') != std::string_view::npos ? '\0' : '\n';
  const auto entries = vorl::cli::split_file_list(in);
  std::string joined, kept;
  for (const auto& e : entries) {
    const std::string& s = e.native();
    if (s.empty()) fuzz::fail("an empty entry");
    if (s.find(sep) != std::string::npos) fuzz::fail("an entry that holds the separator");
    joined += s;
    joined += sep;
    kept += s;
  }
  std::string rest;  // the input without its separators
  for (char c : in)
    if (c != sep) rest += c;
  if (kept != rest) fuzz::fail("bytes lost, added or moved");
  if (vorl::cli::split_file_list(joined) != entries) fuzz::fail("entries joined split otherwise");
  return 0;
}
