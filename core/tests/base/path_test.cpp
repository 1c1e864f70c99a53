#include <gtest/gtest.h>

#include "base/path.h"

using namespace vorl;
using std::filesystem::path;

TEST(Paths, ComponentsIgnoreRepeatedSlashesAndInnerDots) {
  EXPECT_EQ(paths::normal("a//b/./c/"), "a/b/c");
  EXPECT_EQ(paths::normal("./a"), "./a");
  EXPECT_EQ(paths::normal("/x//y"), "/x/y");
  EXPECT_TRUE(paths::same("a//b", "a/b"));
  EXPECT_FALSE(paths::same("./a", "a"));
  EXPECT_EQ(paths::depth("/a/b"), 3u);
}

TEST(Paths, FileNameParentAndReplacement) {
  EXPECT_EQ(paths::file_name("a/b.txt").value(), "b.txt");
  EXPECT_EQ(paths::file_name("a/b/.").value(), "b");
  EXPECT_FALSE(paths::file_name("a/..").has_value());
  EXPECT_FALSE(paths::file_name("/").has_value());
  EXPECT_EQ(paths::parent("x.jpg").value(), path(""));
  EXPECT_EQ(paths::parent("/a").value(), path("/"));
  EXPECT_FALSE(paths::parent("/").has_value());
  EXPECT_EQ(paths::with_file_name("d/a.txt", "b.txt"), path("d/b.txt"));
  EXPECT_EQ(paths::with_file_name("a.txt", "b.txt"), path("b.txt"));
  EXPECT_EQ(paths::file_name_text(path("bad\xFFname")), "bad\uFFFDname");
}

TEST(Paths, ExtensionsKeysAndNesting) {
  EXPECT_EQ(paths::extension("a.tar.gz").value(), "gz");
  EXPECT_EQ(paths::extension("notes.").value(), "");
  EXPECT_FALSE(paths::extension(".bashrc").has_value());
  EXPECT_EQ(paths::key("Dir//PHOTO.JPG"), "dir/photo.jpg");
  EXPECT_TRUE(paths::strictly_inside("Trip/a.jpg", "Trip"));
  EXPECT_FALSE(paths::strictly_inside("Trip", "Trip"));
  EXPECT_FALSE(paths::strictly_inside("Tripx/a", "Trip"));
}
