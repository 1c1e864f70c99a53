// The folders' include rules, read from the table in docs/ARCHITECTURE.md: a file includes headers
// of its own folder and of the folders its row names, nothing else. The table and the code must agree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path root = VORL_SOURCE_DIR;

// Folder ("lib", "cli") -> the folders it may include.
std::map<std::string, std::set<std::string>> rules() {
  std::ifstream doc(root / "docs/ARCHITECTURE.md");
  const std::regex row(R"(^\| `(?:core|cli)/src/(\w*)/?` \|.*\| ([^|]+) \|$)");
  std::map<std::string, std::set<std::string>> out;
  for (std::string line; std::getline(doc, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, row)) continue;
    const std::string name = m[1].str().empty() ? "cli" : m[1].str();
    std::istringstream may(m[2].str());
    for (std::string word; std::getline(may >> std::ws, word, ',');) out[name].insert(word);
  }
  for (auto& [name, may] : out) {
    if (may.erase("everything below"))
      for (const auto& [other, _] : out) may.insert(other);
    may.erase("libraries only");
    may.insert(name);
  }
  return out;
}

}  // namespace

TEST(Layers, EveryIncludeFollowsTheTable) {
  const auto allowed = rules();
  ASSERT_EQ(allowed.size(), 6u) << "the folder table in docs/ARCHITECTURE.md did not read";
  const std::regex include(R"(^\s*#\s*include\s+"(\w+)/[^"]+")");
  std::vector<std::string> broken;
  size_t files = 0;
  for (const auto* top : {"core/src", "cli/src"}) {
    for (const auto& e : fs::recursive_directory_iterator(root / top)) {
      if (!e.is_regular_file()) continue;
      const std::string folder = top == std::string("cli/src") ? "cli" : e.path().parent_path().filename().string();
      ASSERT_TRUE(allowed.contains(folder)) << e.path() << ": its folder is not in the table";
      ++files;
      std::ifstream in(e.path());
      for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, include) && !allowed.at(folder).contains(m[1].str()))
          broken.push_back(fs::relative(e.path(), root).string() + ": " + line);
      }
    }
  }
  EXPECT_GT(files, 50u);
  EXPECT_EQ(broken, std::vector<std::string>{});
}
