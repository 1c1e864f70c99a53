#include "lib/plan_text.h"

#include <gtest/gtest.h>

namespace vorl {
namespace {

Item item(const char* from, const char* to) { return Item{SplitPath(fs::path(from)), SplitPath(fs::path(to))}; }

// A text is read back to the names it shows, and a line that does not name exactly one file of the
// plan is never applied to any.
TEST(PlanText, LinesApplyOnlyToTheFileTheyName) {
  const std::vector<Item> items{item("d/a\tb.txt", "d/x\\y.txt"), item("d/c.txt", "d/c.txt"), item("d/c.txt", "d/c.txt"),
                                item("e.txt", "e.txt")};
  const std::string text = plan_text(items, {"", "[Duplicate] twice", "", ""});
  EXPECT_NE(text.find("\nd/a\\tb.txt\tx\\\\y.txt\nd/c.txt\tc.txt\n#  ^ [Duplicate] twice\nd/c.txt\tc.txt\ne.txt\te.txt\n"),
            std::string::npos)
      << text;
  ReadPlan same = read_plan_text(text, items);
  EXPECT_EQ(same.lines, 4u);
  EXPECT_TRUE(same.unread.empty());
  EXPECT_EQ(same.names, (std::vector<std::optional<std::string>>{"x\\y.txt", "c.txt", "c.txt", "e.txt"}));

  // Moved lines, an editor's line ends, a deleted line (e.txt keeps its name), and lines that
  // name no file once: no tab, two tabs, another path, a third line for d/c.txt, a bad escape.
  const std::string edited =
      "d/c.txt\tone.txt\r\n# a comment\n\nd/a\\tb.txt\tnew\\x41.txt\nd/c.txt\ttwo.txt\n"
      "no tab here\nd/c.txt\ta\tb\nd/zz.txt\tz.txt\nd/c.txt\tthree.txt\ne.txt\tbad\\q\n";
  ReadPlan read = read_plan_text(edited, items);
  EXPECT_EQ(read.lines, 8u);
  EXPECT_EQ(read.names, (std::vector<std::optional<std::string>>{"newA.txt", "one.txt", "two.txt", std::nullopt}));
  EXPECT_EQ(read.unread, (std::vector<std::string>{
                             "no tab here (a line is a path, one tab and a new name)",
                             "d/c.txt\\ta\\tb (a line is a path, one tab and a new name)",
                             "d/zz.txt\\tz.txt (no file of the plan has this path)",
                             "d/c.txt\\tthree.txt (a second line for the same file)",
                             "e.txt\\tbad\\\\q (a backslash that stands for nothing; a backslash itself is \\\\)"}));
  EXPECT_EQ(read_plan_text("# only comments\n\n", items).lines, 0u);  // an empty text: cancel
}

}  // namespace
}  // namespace vorl
