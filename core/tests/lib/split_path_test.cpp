#include "lib/split_path.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/path.h"

using namespace vorl;
namespace fs = std::filesystem;

namespace {

// Paths as people and scripts give them, odd ones included.
const std::vector<std::string> kPaths{"",       "a",     "/",        "/a",        "a/b",      "a//b", "a/b/",
                                      "./a",    "a/./b", "a/.",      "../x",      "a/..",     "//x",  "dir/x\xff.jpg",
                                      "a/b/c.d", ".hidden", "a/./",  "x/../y.txt", "/tmp//a/./b"};

}  // namespace

TEST(SplitPath, GivesBackTheSameBytesAndComparesAsThem) {
  for (const auto& text : kPaths) {
    const SplitPath p{fs::path(text)};
    EXPECT_EQ(p.text(), text);
    EXPECT_EQ(p.path().native(), text);
    EXPECT_TRUE(p == fs::path(text)) << text;
    EXPECT_EQ(p.name().find('/'), std::string_view::npos) << text;
    for (const auto& other : kPaths) EXPECT_EQ(p == SplitPath{fs::path(other)}, text == other) << text << " " << other;
  }
}

// The preview builds a target from the folder part it holds where plain() says it may: that must be
// exactly what paths::with_file_name makes of the whole path.
TEST(SplitPath, PlainFolderPartIsTheParentAsPathsGiveIt) {
  for (const auto& text : kPaths) {
    const SplitPath p{fs::path(text)};
    if (p.named()) EXPECT_EQ(paths::file_name(p.path()), std::string(p.name())) << text;
    if (!p.plain()) continue;
    EXPECT_EQ(SplitPath(p.dir, "new.txt").text(), paths::with_file_name(p.path(), "new.txt").native()) << text;
  }
  EXPECT_TRUE(SplitPath("a/b").plain());
  EXPECT_FALSE(SplitPath("a//b").plain());
  EXPECT_FALSE(SplitPath("a/./b").plain());
}

// Renames key and count paths by their parts where normal() says the whole is in normal form, and
// compare two paths by their parts where their folder parts are one: both must agree with base/path.
TEST(SplitPath, NormalAndSameAgreeWithWholePaths) {
  for (const auto& text : kPaths) {
    const SplitPath p{fs::path(text)};
    if (p.normal()) EXPECT_TRUE(paths::is_normal(text)) << text;
    if (p.named() && paths::is_normal(text)) EXPECT_TRUE(p.normal()) << text;
    for (const auto& other : kPaths) {
      EXPECT_EQ(same_path(p, SplitPath{fs::path(other)}), paths::same(fs::path(text), fs::path(other)))
          << text << " " << other;
    }
  }
}

TEST(SplitPath, NamesKeptFromManyThreadsStayIntact) {
  std::vector<std::vector<SplitPath>> made(4);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < made.size(); ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20000; ++i) made[t].emplace_back(intern_folder("dir" + std::to_string(i % 7) + "/"),
                                                           std::string(1 + i % 40, static_cast<char>('a' + t)) + std::to_string(i));
    });
  for (auto& t : threads) t.join();
  for (size_t t = 0; t < made.size(); ++t)
    for (int i = 0; i < 20000; ++i)
      ASSERT_EQ(made[t][i].text(), "dir" + std::to_string(i % 7) + "/" + std::string(1 + i % 40, static_cast<char>('a' + t)) +
                                       std::to_string(i));
}
