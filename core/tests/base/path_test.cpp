/*
 * Checks path handling by comparing literal inputs with exact results, with no state shared
 * between tests. The early cases split a path into components and derive names, parents,
 * extensions and keys from them. The later ones turn raw name bytes into printable text and back,
 * then join names to folders.
 */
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
  // The root counts as a component, so "/a/b" is 3 deep; so does a leading "." or "..", while an
  // inner "." adds nothing.
  for (const auto& [p, depth] : std::initializer_list<std::pair<const char*, size_t>>{
           {"/a/b", 3}, {"/", 1}, {"", 0}, {"a", 1}, {".", 1}, {"./a", 2}, {"/a//b/./c/", 4}, {"../a", 2}}) {
    EXPECT_EQ(paths::depth(p), depth) << p;
  }
}

TEST(Paths, FileNameParentAndReplacement) {
  EXPECT_EQ(paths::file_name("a/b.txt").value(), "b.txt");
  EXPECT_EQ(paths::file_name("a/b/.").value(), "b");
  EXPECT_FALSE(paths::file_name("a/..").has_value());
  EXPECT_FALSE(paths::file_name("/").has_value());
  // A bare name has an empty parent, whereas the root has none: callers must tell the two apart.
  EXPECT_EQ(paths::parent("x.jpg").value(), path(""));
  EXPECT_EQ(paths::parent("/a").value(), path("/"));
  EXPECT_FALSE(paths::parent("/").has_value());
  EXPECT_EQ(paths::with_file_name("d/a.txt", "b.txt"), path("d/b.txt"));
  EXPECT_EQ(paths::with_file_name("a.txt", "b.txt"), path("b.txt"));
  EXPECT_EQ(paths::file_name_text(path("bad\xFFname")), "bad\uFFFDname");
}

TEST(Paths, ExtensionsKeysAndNesting) {
  EXPECT_EQ(paths::extension("a.tar.gz").value(), "gz");
  // A trailing dot gives an empty extension; a leading dot belongs to the name and gives none.
  EXPECT_EQ(paths::extension("notes.").value(), "");
  EXPECT_FALSE(paths::extension(".bashrc").has_value());
  EXPECT_EQ(paths::key("Dir//PHOTO.JPG"), "dir/photo.jpg");
  EXPECT_TRUE(paths::strictly_inside("Trip/a.jpg", "Trip"));
  EXPECT_FALSE(paths::strictly_inside("Trip", "Trip"));
  // Nesting goes by whole components, as a plain prefix test would accept "Tripx".
  EXPECT_FALSE(paths::strictly_inside("Tripx/a", "Trip"));
}

TEST(Paths, ShownEscapesWhatCouldActOnATerminalOrHideADifference) {
  struct Case { std::string bytes, want; };
  const Case cases[] = {
      {"plain name.txt", "plain name.txt"},
      {"caf\u00e9 \u65e5\u672c.txt", "caf\u00e9 \u65e5\u672c.txt"},
      {"a\nb\tc\rd", "a\\nb\\tc\\rd"},
      {"\x1b[2K\x1b]0;title\x07", "\\x1b[2K\\x1b]0;title\\x07"},
      {"del\x7f", "del\\x7f"},
      {std::string("nul\0", 4), "nul\\x00"},
      {"back\\slash", "back\\\\slash"},  // doubled: a literal \\n never reads as a line feed
      {"bad\xff.txt", "bad\\xff.txt"},
      {"cut\xe6\x97", "cut\\xe6\\x97"},
      {"real\uFFFD", "real\uFFFD"},  // a spelled-out U+FFFD is a character like any other
      {"c1\u009b2J", "c1\\u009b2J"},
      {"evil\u202etxt.exe", "evil\\u202etxt.exe"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(paths::shown(c.bytes), c.want) << c.want;
    EXPECT_EQ(paths::unshown(c.want), c.bytes) << c.want;  // what a person edits reads back
  }
  for (const char* bad : {"end\\", "\\q", "\\x4", "\\xzz", "\\u12"}) EXPECT_FALSE(paths::unshown(bad)) << bad;
  EXPECT_EQ(paths::show(path("d\n/x\xff")), "d\\n/x\\xff");
  EXPECT_EQ(paths::lossy(path("x\xff")), "x\uFFFD");
}

TEST(Paths, JoinKeepsAnyNameInsideItsFolder) {
  // With std::filesystem's own operator/, an absolute right side would replace "d".
  EXPECT_EQ(paths::join("d", "/etc/passwd"), path("d//etc/passwd"));
  EXPECT_EQ(paths::join("/", "a"), path("/a"));
  EXPECT_EQ(paths::join("", "a"), path("a"));
  EXPECT_EQ(paths::with_file_name("d/a.txt", "/x"), path("d//x"));
}
