// Previews and journals of a 10,000-file tree, pinned by their hashes: work on speed must leave every
// name, problem, order and journal byte as it was. With VORL_DUMP=DIR set, each output is also written
// there, so that a changed hash can be looked at with diff.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>

#include <fmt/format.h>

#include "testing.h"

using namespace vorl::testing;
namespace fs = std::filesystem;

namespace {

uint64_t fnv1a(std::string_view s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

// A fixed generator, so every machine builds the same tree.
struct Lcg {
  uint64_t x = 42;
  uint32_t next(uint32_t n) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(x >> 33) % n;
  }
};

// 10,000 files in 40 folders up to three deep, each holding its own relative path. Names mix case,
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
    while (made.size() < (d + 1) * 250) {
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
  const char* hash;
};

TEST(OutputsCli, PreviewsAndJournalsOfATreeStayAsTheyWere) {
  Sandbox box;
  const std::vector<std::string> made = make_tree(box.work / "t");
  write_file(box.work / "sorted.json",
             R"({"steps": [{"type": "number", "start": 1, "step": 1, "pad": 3, "pos": "Prefix", "sep": " "}], "sort": ["Name", false]})");
  fs::create_directories(box.work / "out");
  const std::string replace_regex =
      R"j([{"type":"replace","find":"_","with":" ","case_sensitive":true},{"type":"regex","pattern":"^(\\w+?)(\\d+)","with":"$2 $1"}])j";
  const char* dump = std::getenv("VORL_DUMP");
  auto check = [&](const Job& job, const std::string& extra = "") {
    auto r = box.run(job.args);
    const std::string all = fmt::format("{}\n--\n{}\n--\n{}{}", r.status, r.out, r.err, extra);
    if (dump) std::ofstream(fs::path(dump) / job.name) << all;
    EXPECT_EQ(fmt::format("{:016x}", fnv1a(all)), job.hash) << job.name;
  };

  const std::vector<Job> previews = {
      {"lower", {"--recipe", "12", "-r", "t"}, "5600dfaeb261de2d"},
      {"clean", {"--recipe", "3", "-r", "t"}, "4fd1d5306b053154"},
      {"replace-regex", {"--json", replace_regex, "-r", "t"}, "8e3e518685f1bff1"},
      {"no-numbers", {"--recipe", "17", "-r", "t"}, "2ceaf757b3e4e4c8"},
      {"no-numbers-fixed", {"--recipe", "17", "--auto-fix", "-r", "t"}, "96145e6e5f486ba3"},
      {"folder-number", {"--recipe", "8", "-r", "t"}, "7b2f13afd90551e9"},
      {"camera-numbers", {"--recipe", "2", "-r", "t"}, "6363be349ec8eda9"},
      {"sorted-numbers", {"--steps", "sorted.json", "-r", "t"}, "b94705695e221c41"},
      {"hidden-upper", {"--recipe", "13", "--hidden", "-r", "t"}, "e644b64472bb7455"},
      {"out-lower", {"--recipe", "12", "--out", "out", "-r", "t"}, "b4a707f4be9588f3"},
      {"top-level", {"--recipe", "12", "t/Album.2020", "t/Trip 01/link.d", "t/Trip 01/Link 7.JPG"}, "0bb51462f7096554"},
  };
  for (const Job& job : previews) check(job);

  // Applied: the journal pins the pairs, and every file still holds its own bytes under its new name.
  const fs::path history = box.home / "Library/Application Support/Quorvane/history";
  auto r = box.run({"--recipe", "17", "--auto-fix", "-r", "t", "--apply"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(tree(history).size(), 1u);
  const std::string journal = read_file(history / tree(history)[0]);
  check({"applied", {"--recipe", "12", "-r", "t"}, "962817ca1d092591"}, journal);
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
