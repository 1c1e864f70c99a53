// Filter queries: no crash when parsing, or when matching paths (a real file and a missing one)
// with what was parsed. The first byte picks wildcard or regular-expression mode.
#include <filesystem>

#include "harness.h"
#include "lib/filter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view query(reinterpret_cast<const char*>(data) + 1, size - 1);
  auto f = vorl::parse_filter(query, data[0] & 1);
  if (!f) {
    if (f.error().empty()) fuzz::fail("a refused query without a message");
    return 0;
  }
  static const fuzz::MemFile file("some bytes");
  for (const char* p : {file.path.c_str(), "/nonexistent/Photo 2024.JPG", "notes.txt"}) (void)f->matches(p);
  return 0;
}
