// CSV name lists: no crash, and every new name is a plain name (not empty, ".", "..", and
// without "/"). The files of the run are fixed ones that the seeds' rows name: paths keep their names
// for the life of the process, so files made from each input would grow the fuzzer without bound.
#include "harness.h"
#include "lib/csv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<vorl::SplitPath> files = [] {
    std::vector<vorl::SplitPath> v;
    for (const char* p : {"a.txt", "dir/b.jpg", "/abs/c", "x", "./d e.txt", "f/../g.png"}) v.emplace_back(p);
    return v;
  }();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto& [old, name] : vorl::csv_names(text, files)) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
      fuzz::fail("a new name that is not a plain name");
  }
  return 0;
}
