// CSV name lists: no crash, and every new name is a plain name (not empty, ".", "..", and
// without "/"). The files of the run are the first fields of the first lines, so that rows match.
#include <filesystem>

#include "harness.h"
#include "lib/csv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::filesystem::path> files{"a.txt", "dir/b.jpg", "/abs/c"};
  for (std::string_view rest = text; !rest.empty() && files.size() < 16;) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    files.emplace_back(std::string(line.substr(0, line.find_first_of(",\t"))));
  }
  for (const auto& [old, name] : vorl::csv_names(text, files)) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
      fuzz::fail("a new name that is not a plain name");
  }
  return 0;
}
