// Previews and journals of a 2,000-file tree, pinned by golden files (cli/tests/golden/NAME.txt: the
// status, standard output and standard error of one run): work on speed must leave every name,
// problem, order and journal byte as it was. An output that differs is written to
// golden-actual/NAME.txt in the folder the test runs in (build/ under ctest), for diff. After a change
// of output that is meant, write the golden files anew and review them with git diff:
//   VORL_UPDATE_GOLDEN=1 build/cli_tests --gtest_filter='OutputsCli.*'
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>

#include <fmt/format.h>

#include "testing.h"

using namespace vorl::testing;
namespace fs = std::filesystem;

namespace {

// Where the run's output and the golden file first part, for the message.
std::string first_difference(const std::string& got, const std::string& want) {
  size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  const size_t line_start = want.rfind('\n', at) == std::string::npos ? 0 : want.rfind('\n', at) + 1;
  auto line = [&](const std::string& s) { return s.substr(line_start, s.find('\n', line_start) - line_start); };
  return fmt::format("line {}:\n  golden: {}\n  now:    {}", std::count(want.begin(), want.begin() + line_start, '\n') + 1,
                     line(want), line(got));
}

// A fixed generator, so every machine builds the same tree.
struct Lcg {
  uint64_t x = 42;
  uint32_t next(uint32_t n) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(x >> 33) % n;
  }
};

// 2,000 files in 40 folders up to three deep, each holding its own relative path. Names mix case,
// digits, blanks, several dots, no extension and non-ASCII text, and stay unique within a folder when
// lower-cased; a few hidden files, a link to a folder named like a file and a link to a file.
std::vector<std::string> make_tree(const fs::path& root) {
  const std::vector<std::string> dirs = {"", "Trip 01/", "Trip 01/Day 1/", "Trip 01/Day 2/", "Trip 02/",
                                         "Trip 02/Day 1/Camera A/", "Album.2020/", "Café/", "Москва/", "x/y/z/"};
  const std::vector<std::string> stems = {"IMG_",  "DSC_", "Img_", "Photo ", "photo.2019.", "Scan (Copy) ",
                                          "Track ", "Doe, Jane ", "Café Menü ", "Москва ", "my_file-", "NOTES"};
  const std::vector<std::string> exts = {".JPG", ".jpg", ".Jpg", ".pdf", ".tar.gz", "", ".MP3", ".txt"};
  Lcg g;
  std::vector<std::string> made;
  std::set<std::string> keys;
  for (size_t d = 0; d < 40; ++d) {
    const std::string dir = dirs[d % dirs.size()] + (d < dirs.size() ? "" : fmt::format("More {}/", d));
    while (made.size() < (d + 1) * 50) {
      std::string name = stems[g.next(stems.size())] + std::to_string(g.next(400)) + exts[g.next(exts.size())];
      if (g.next(50) == 0) name = "." + name;
      std::string key;
      for (char c : dir + name) key.push_back(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      if (!keys.insert(key).second) continue;
      write_file(root / (dir + name), dir + name);
      made.push_back(dir + name);
    }
  }
  fs::create_symlink("../Trip 02", root / "Trip 01/link.d");
  fs::create_symlink("IMG_1.JPG", root / "Trip 01/Link 7.JPG");
  fs::create_directories(root / "Empty folder");
  return made;
}

struct Job {
  const char* name;
  std::vector<std::string> args;
};

TEST(OutputsCli, PreviewsAndJournalsOfATreeStayAsTheyWere) {
  Sandbox box;
  const std::vector<std::string> made = make_tree(box.work / "t");
  write_file(box.work / "sorted.json",
             R"({"steps": [{"type": "number", "start": 1, "step": 1, "pad": 3, "pos": "Prefix", "sep": " "}], "sort": ["Name", false]})");
  fs::create_directories(box.work / "out");
  const std::string replace_regex =
      R"j([{"type":"replace","find":"_","with":" ","case_sensitive":true},{"type":"regex","pattern":"^(\\w+?)(\\d+)","with":"$2 $1"}])j";
  const fs::path golden = fs::path(VORL_SOURCE_DIR) / "cli/tests/golden";
  const bool update = std::getenv("VORL_UPDATE_GOLDEN") != nullptr;
  fs::remove_all("golden-actual");  // what an earlier run left
  auto check = [&](const Job& job, const std::string& extra = "") {
    auto r = box.run(job.args);
    const std::string all = fmt::format("{}\n--\n{}\n--\n{}{}", r.status, r.out, r.err, extra);
    const fs::path file = golden / fmt::format("{}.txt", job.name);
    if (update) std::ofstream(file, std::ios::binary) << all;
    const std::string want = fs::exists(file) ? read_file(file) : "";
    if (all == want) return;
    const fs::path actual = fs::absolute(fs::path("golden-actual") / file.filename());
    fs::create_directories(actual.parent_path());
    std::ofstream(actual, std::ios::binary) << all;
    ADD_FAILURE() << job.name << " differs from " << file << " at " << first_difference(all, want) << "\nthe whole output: " << actual;
  };

  const std::vector<Job> previews = {
      {"lower", {"--recipe", "12", "-r", "t"}},
      {"clean", {"--recipe", "3", "-r", "t"}},
      {"replace-regex", {"--json", replace_regex, "-r", "t"}},
      {"no-numbers", {"--recipe", "17", "-r", "t"}},
      {"no-numbers-fixed", {"--recipe", "17", "--auto-fix", "-r", "t"}},
      {"folder-number", {"--recipe", "8", "-r", "t"}},
      {"camera-numbers", {"--recipe", "2", "-r", "t"}},
      {"sorted-numbers", {"--steps", "sorted.json", "-r", "t"}},
      {"hidden-upper", {"--recipe", "13", "--hidden", "-r", "t"}},
      {"out-lower", {"--recipe", "12", "--out", "out", "-r", "t"}},
      {"top-level", {"--recipe", "12", "t/Album.2020", "t/Trip 01/link.d", "t/Trip 01/Link 7.JPG"}},
  };
  for (const Job& job : previews) check(job);

  // Applied: the journal pins the pairs, and every file still holds its own bytes under its new name.
  const fs::path history = box.home / "Library/Application Support/Quorvane/history";
  auto r = box.run({"--recipe", "17", "--auto-fix", "-r", "t", "--apply"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(tree(history).size(), 2u);  // the journal and the identities beside it
  const std::string journal = read_file(history / tree(history)[1]);
  check({"applied", {"--recipe", "12", "-r", "t"}}, journal);
  std::set<std::string> contents;
  for (const auto& e : fs::recursive_directory_iterator(box.work / "t")) {
    if (!e.is_regular_file() || e.is_symlink()) continue;
    EXPECT_TRUE(contents.insert(read_file(e.path())).second) << e.path();
  }
  EXPECT_EQ(contents, std::set<std::string>(made.begin(), made.end()));
  EXPECT_EQ(box.run({"undo"}).out, "undone\n");
  for (const auto& rel : made) EXPECT_EQ(read_file(box.work / "t" / rel), rel);
}

}  // namespace
