/*
 * Feeds CSV text and a list of files to csv_names and checks the map it returns, from a file's
 * path to its new name. The table test gives one file at a time and covers how a row is split,
 * unquoted, trimmed and cut down to a name. The second test gives several files at once, to show
 * which row a file takes.
 */
#include "lib/csv.h"

#include <gtest/gtest.h>

#include "split_paths.h"

namespace vorl {
namespace {

NameMap names(std::string_view text, std::vector<SplitPath> files) { return csv_names(text, files); }

TEST(Csv, ParsesRows) {
  struct Case {
    std::string text;
    std::string old_name;   // file name the row should match
    std::string new_name;   // empty: the row is skipped
  };
  const Case cases[] = {
      {"a.txt,b.txt", "a.txt", "b.txt"},
      {"a.txt\tb.txt", "a.txt", "b.txt"},
      {"a.txt,b.txt\r\n", "a.txt", "b.txt"},
      {"  a.txt ,  b.txt  ", "a.txt", "b.txt"},
      {"a.txt,x/y/b.txt", "a.txt", "b.txt"},
      {"a.txt,x/b.txt/", "a.txt", "b.txt"},
      {"a.txt,b.txt,c.txt", "a.txt", "b.txt"},
      {"\"Smith, John.pdf\",John Smith.pdf", "Smith, John.pdf", "John Smith.pdf"},
      {"a\"\"b,\"say \"\"hi\"\"\"", "ab", "say \"hi\""},  // doubled quotes outside quotes: open and close
      {"x\"a,b\"y,c", "xa,by", "c"},
      {"a.txt,\"b.txt", "a.txt", "b.txt"},  // a quote left open ends with the line
      {"old,new", "old", "new"},
      {"a.txt,b.txt\na.txt,c.txt", "a.txt", "c.txt"},
      {"a.txt,", "a.txt", ""},
      {"a.txt,..", "a.txt", ""},
      {"a.txt,x/..", "a.txt", ""},
      {"a.txt,/", "a.txt", ""},
      {"a.txt", "a.txt", ""},
      {"a.txt,b.txt\r", "a.txt", "b.txt"},
      {"a.txt,b\rc.txt", "a.txt", "b\rc.txt"},
      {"\xEF\xBB\xBF" "a.txt,b.txt", "a.txt", ""},  // a byte-order mark stays in front
      {"\xE2\x80\x83" "a.txt\xE2\x80\x83,b.txt", "a.txt", "b.txt"},  // Unicode white space trimmed
  };
  for (const auto& c : cases) {
    // The file sits in "dir" while the rows give a bare name, so the match is by file name:
    // "a.txt,b.txt" must yield "dir/a.txt" mapped to "b.txt".
    auto m = names(c.text, testing::split({fs::path("dir") / c.old_name}));
    if (c.new_name.empty()) {
      EXPECT_TRUE(m.empty()) << c.text;
    } else {
      EXPECT_EQ(m, (NameMap{{"dir/" + c.old_name, c.new_name}})) << c.text;
    }
  }
}

TEST(Csv, LooksUpTheWholePathBeforeTheName) {
  const std::vector<SplitPath> files = testing::split({"photos/IMG_1.jpg", "trip/IMG_1.jpg", "/abs/x.jpg", "photos//y.jpg",
                                                     "e\xCC\x81.jpg"});
  // The first row fits both IMG_1.jpg files by name, but the one in photos takes Home.jpg from its
  // full path. "abs/x.jpg" lacks the leading slash, and the one-character é differs from e plus a
  // combining accent, so neither row matches.
  auto m = csv_names(
      "IMG_1.jpg,Beach.jpg\nphotos/IMG_1.jpg,Home.jpg\nabs/x.jpg,No.jpg\nphotos//y.jpg,Y.jpg\n\xC3\xA9.jpg,Z.jpg\n",
      files);
  EXPECT_EQ(m, (NameMap{{"photos/IMG_1.jpg", "Home.jpg"}, {"trip/IMG_1.jpg", "Beach.jpg"}, {"photos/y.jpg", "Y.jpg"}}));
  EXPECT_TRUE(csv_names("", files).empty());
  EXPECT_TRUE(csv_names("\n\n", files).empty());
}

}  // namespace
}  // namespace vorl
