#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <set>

#include "base/text.h"
#include "lib/select.h"
#include "lib/spread.h"
#include "split_paths.h"
#include "testing.h"

using namespace vorl;
using vorl::testing::TempDir;
using vorl::testing::write_file;
namespace fs = std::filesystem;

namespace {

// Paths are cut to the part below the temporary folder, so the expected lists do not depend on
// where that folder lies. The order is kept.
std::vector<std::string> rel(const std::vector<SplitPath>& ps, const fs::path& root) {
  std::vector<std::string> out;
  for (const auto& p : ps) out.push_back(p.path().lexically_relative(root).string());
  return out;
}

}  // namespace

TEST(NaturalCmp, NumbersByValueCaseIgnored) {
  // Reduces the ordering to -1, 0 or 1 so that a failure prints a readable number.
  auto cmp = [](std::string_view a, std::string_view b) {
    auto c = natural_cmp(a, b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  };
  EXPECT_EQ(cmp("IMG_2", "IMG_10"), -1);
  EXPECT_EQ(cmp("file7", "file007"), 0);
  EXPECT_EQ(cmp("photo", "Photo"), 0);
  EXPECT_EQ(cmp("a2.jpg", "B1.jpg"), -1);
  EXPECT_EQ(cmp("9", "a"), -1);
  EXPECT_EQ(cmp("ab", "abc"), -1);
  EXPECT_EQ(cmp("abc", "ab"), 1);
  // Both numbers are too large for 64 bits, so digit runs cannot be compared by converting them to
  // integers.
  EXPECT_EQ(cmp("x99999999999999999999999", "x100000000000000000000000"), -1);
  EXPECT_EQ(cmp("\u00c4B", "\u00e4b"), 0);
  EXPECT_EQ(cmp("\u00df", "ss"), 1);  // one character maps to one: no full case folding here
  // Names that differ only after a shared beginning, which may end inside a number or a character.
  EXPECT_EQ(cmp("x19", "x1009"), -1);
  EXPECT_EQ(cmp("file12", "file1"), 1);
  // The shared "IMG_00" leaves "71" and "072". Comparing what is left by its number of digits
  // would need the zero skipped first: 71 is less than 72.
  EXPECT_EQ(cmp("IMG_0071", "IMG_00072"), -1);
  EXPECT_EQ(cmp("IMG_0071.jpg", "IMG_71.JPG"), 0);
  EXPECT_EQ(cmp("x\u00e4b", "x\u00c4B"), 0);
  // The two letters share their first UTF-8 byte and differ in the second, so the common beginning
  // ends inside a character.
  EXPECT_EQ(cmp("x\u00e4", "x\u00e5"), -1);
}

// Sorting compares natural keys in place of names: the two orders must be one, wherever digits,
// case, multi-byte and invalid characters fall, and names that share beginnings of any length.
TEST(NaturalCmp, KeysCompareAsNamesDo) {
  const std::vector<std::string> pieces = {"a", "B", "b", "z", "0", "00", "1", "7", "9", "10", ".", " ", "_",
                                           "\u00e9", "\u00c9", "\u00df", "\u212a", "k", "\u0130", "i", "\xff", "\xc3"};
  std::mt19937 random(7);
  auto name = [&](std::string s) {
    for (size_t n = random() % 6; n > 0; --n) s += pieces[random() % pieces.size()];
    return s;
  };
  auto key = [](std::string_view s) {
    std::string k;
    append_natural_key(s, k);
    return k;
  };
  auto sign = [](auto c) { return c < 0 ? -1 : c > 0 ? 1 : 0; };
  for (int i = 0; i < 20000; ++i) {
    const std::string shared = i % 2 ? name("") : "";
    const std::string a = name(shared), b = name(shared);
    ASSERT_EQ(sign(natural_cmp(a, b)), sign(key(a).compare(key(b)))) << text::lossy(a) << " | " << text::lossy(b);
    // The sort makes its block of keys at the size told beforehand.
    std::string room;
    ASSERT_EQ(natural_key_size(a, room), key(a).size()) << text::lossy(a);
  }
}

TEST(Expand, FoldersHiddenFilesAndRecursion) {
  TempDir d;
  for (const char* f : {"top/b.txt", "top/A.txt", "top/10.txt", "top/9.txt", "top/.hidden", "top/sub/deep.txt"})
    write_file(d / f, "x");
  fs::create_symlink(d / "top/sub", d / "top/link");
  // Without options the walk stays in the top folder and skips hidden files and real subfolders,
  // but lists the link to a folder as an entry of its own.
  auto flat = expand({d / "top"}, {});
  EXPECT_EQ(rel(flat, d.path), (std::vector<std::string>{"top/10.txt", "top/9.txt", "top/A.txt", "top/b.txt", "top/link"}));
  // The link is still not followed: if it were, deep.txt would appear a second time under
  // top/link.
  auto deep = expand({d / "top"}, {.recursive = true, .hidden = true});
  EXPECT_EQ(rel(deep, d.path), (std::vector<std::string>{"top/.hidden", "top/10.txt", "top/9.txt", "top/A.txt",
                                                         "top/b.txt", "top/link", "top/sub/deep.txt"}));
  // With folders asked for, the given folder itself is part of the result and comes before its
  // subfolder. Files and the link are left out.
  auto folders = expand({d / "top"}, {.recursive = true, .folders = true});
  EXPECT_EQ(rel(folders, d.path), (std::vector<std::string>{"top", "top/sub"}));
}

TEST(Expand, GivenPathsInsideGivenFoldersAreDropped) {
  TempDir d;
  write_file(d / "f/a.txt", "x");
  write_file(d / "f/s/deep.txt", "x");
  // Paths below the given "f" are dropped even when its walk does not reach them, as with the deep
  // and hidden ones, and the double slash does not hide that. Missing paths outside it stay,
  // repeats included.
  auto got = expand({d / "f", d / "f/a.txt", d / "f//s/deep.txt", d / "missing.txt", d / "missing.txt", d / "f/.h"}, {});
  EXPECT_EQ(rel(got, d.path), (std::vector<std::string>{"f/a.txt", "missing.txt", "missing.txt"}));
  // A hidden file named on the command line is kept; a link to a folder given there is expanded.
  write_file(d / ".dot", "x");
  fs::create_directory_symlink(d / "f", d / "lf");
  EXPECT_EQ(rel(expand({d / ".dot", d / "lf"}, {}), d.path), (std::vector<std::string>{".dot", "lf/a.txt"}));
}

TEST(Expand, CancelStopsWalkingButKeepsGivenFiles) {
  TempDir d;
  write_file(d / "f/a.txt", "x");
  std::atomic<size_t> progress{0};
  std::atomic<bool> cancel{true};
  auto got = expand_with({d / "f", d / "g.txt"}, {}, progress, cancel);
  // Cancel is set before the call, so the folder yields nothing, while g.txt is kept although it
  // was never created.
  EXPECT_EQ(rel(got, d.path), (std::vector<std::string>{"g.txt"}));
  EXPECT_EQ(progress.load(), 1u);
}

TEST(SortFiles, EveryKey) {
  std::vector<SplitPath> files = vorl::testing::split({"b/a10.jpg", "a/a2.JPG", "c/B1.png", "a/noext", "a/photo", "b/Photo"});
  auto sorted = [&](SortBy k, bool desc) {
    auto v = files;
    sort_files(v, k, desc);
    std::vector<std::string> out;
    for (auto& p : v) out.push_back(p.text());
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(sorted(SortBy::Name, false), (V{"a/a2.JPG", "b/a10.jpg", "c/B1.png", "a/noext", "a/photo", "b/Photo"}));
  EXPECT_EQ(sorted(SortBy::Name, true), (V{"b/Photo", "a/photo", "a/noext", "c/B1.png", "b/a10.jpg", "a/a2.JPG"}));
  EXPECT_EQ(sorted(SortBy::Path, false), (V{"a/a2.JPG", "a/noext", "a/photo", "b/a10.jpg", "b/Photo", "c/B1.png"}));
  EXPECT_EQ(sorted(SortBy::Kind, false), (V{"a/noext", "a/photo", "b/Photo", "a/a2.JPG", "b/a10.jpg", "c/B1.png"}));
  EXPECT_EQ(sorted(SortBy::Manual, true), (V{"b/a10.jpg", "a/a2.JPG", "c/B1.png", "a/noext", "a/photo", "b/Photo"}));
}

// A long list is sorted in parts where there are cores for them; the order must be the one a
// single stable sort gives, names that compare equal ("a7", "A07", "a007") kept as they came.
TEST(SortFiles, LongListsInTheOrderOfOneStableSort) {
  std::vector<SplitPath> files;
  uint32_t seed = 7;
  for (int i = 0; i < 60'000; ++i) {
    seed = seed * 1103515245u + 12345u;
    const uint32_t r = seed >> 8;
    const std::string digits = std::string(r % 3, '0') + std::to_string(r % 50);
    files.emplace_back(std::string(r & 64 ? "d/" : "e/") + (r & 128 ? "A" : "a") + digits + (r & 256 ? ".JPG" : ".jpg"));
  }
  // First on this thread, then (where there are cores) with oneTBB running, as after a large folder.
  for (int pass = 0; pass < 2; ++pass)
  for (SortBy key : {SortBy::Name, SortBy::Path, SortBy::Kind}) {
    if (pass == 1) start_spreading(), finish_spreading();
    auto got = files;
    sort_files(got, key, false);
    // The same order, by one std::stable_sort over the whole list.
    auto want = files;
    auto first = [&](const SplitPath& p) {
      return key == SortBy::Path ? p.dir->substr(0, 1) : key == SortBy::Kind ? text::lower(p.name().substr(p.name().size() - 3)) : "";
    };
    std::stable_sort(want.begin(), want.end(), [&](const SplitPath& a, const SplitPath& b) {
      if (auto c = first(a) <=> first(b); c != 0) return c < 0;
      return natural_cmp(a.name(), b.name()) < 0;
    });
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i].text(), want[i].text()) << static_cast<int>(key) << " at " << i;
  }
}

// A large folder's names are sorted on all cores while oneTBB runs: the walk gives them in byte
// order still, every one once, whatever their bytes.
TEST(Expand, LargeFolderInByteOrder) {
  start_spreading();
  finish_spreading();
  TempDir d;
  std::vector<std::string> want;
  std::set<std::string> seen;
  uint32_t seed = 11;
  const char* parts[] = {"IMG_", "img_", "\xC3\xA9t\xC3\xA9 ", "\xC3\x89T\xC3\x89_", "0", "00", "9", "a", "Z", ".", " ", "\xE6\x97\xA5"};
  while (want.size() < 20'000) {
    std::string name;
    for (int k = 0; k < 4; ++k) seed = seed * 1103515245u + 12345u, name += parts[(seed >> 8) % std::size(parts)];
    name += std::to_string(seed % 100'000);
    if (name[0] != '.' && seen.insert(name).second) want.push_back(name);
  }
  for (const auto& name : want) std::ofstream(d / name).put('x');
  std::sort(want.begin(), want.end());
  std::vector<std::string> got;
  for (const SplitPath& p : expand({d.path}, {})) got.emplace_back(p.name());
  EXPECT_EQ(got, want);
}

TEST(SortFiles, SizeAndTimesReadOnceUnreadableFirst) {
  TempDir d;
  write_file(d / "big", std::string(30, 'x'));
  write_file(d / "small", "x");
  std::vector<SplitPath> v = vorl::testing::split({d / "big", d / "missing", d / "small"});
  sort_files(v, SortBy::Size, false);
  EXPECT_EQ(rel(v, d.path), (std::vector<std::string>{"missing", "small", "big"}));
  v = vorl::testing::split({d / "big", d / "missing", d / "small"});
  sort_files(v, SortBy::Modified, true);
  EXPECT_EQ(v.back(), d / "missing");
}
