/*
 * Checks the regex wrapper from compiling to searching, replacing and escaping. Search results
 * have two layers: the outer one says whether the search could finish, the inner one whether it
 * matched, which is why the tests dereference before expecting true or false.
 */
#include <gtest/gtest.h>

#include "base/regex.h"

using namespace vorl;

namespace {

Regex re(std::string_view p, MatchCase c = MatchCase::Exact) {
  auto r = Regex::compile(p, c);
  EXPECT_TRUE(r.has_value()) << p;
  return *r;
}

// A replacement that fails yields "<failed>", so the comparison in the test reports it.
std::string replace(std::string_view p, std::string_view s, std::string_view w,
                    Replacement mode = Replacement::Expand, Matches which = Matches::All) {
  return regex_replace(re(p), s, w, mode, which).value_or("<failed>");
}

}  // namespace

TEST(Regex, CompileErrorQuotesThePattern) {
  auto r = Regex::compile("(");
  ASSERT_FALSE(r.has_value());
  EXPECT_NE(r.error().find("regex parse error:\n    (\n"), std::string::npos) << r.error();
}

TEST(Regex, UnicodeAwareClassesAndCaseFolding) {
  EXPECT_TRUE(*re("^\\d+$").search("٣٤"));
  EXPECT_TRUE(*re("straße", MatchCase::Ignore).search("STRAßE"));
  // Cyrillic letters must count as word characters, or there would be no boundary around the word.
  EXPECT_TRUE(*re("\\bкот\\b").search("мой кот спит"));
  EXPECT_TRUE(*re("(?<=a)b").search("ab"));
}

TEST(Regex, ReplacementReferences) {
  // Braces end a group reference where the following text would otherwise extend it: "${2}x" is
  // group 2 and then x, while "$1b" asks for a group named "1b".
  struct Case { const char* pattern; const char* subject; const char* with; const char* want; };
  const Case cases[] = {
      {"^(.+?),\\s*(.+)$", "Doe, Jane", "$2 $1", "Jane Doe"},
      {"(a)(b)", "ab", "${2}x${1}", "bxa"},
      {"(a)", "a", "$1b", ""},          // "1b" is a name, and no group has it
      {"(?<y>\\d{4})", "in 2024", "[$y]", "in [2024]"},
      {"a", "a", "$$", "$"},
      {"a", "a", "$", "$"},              // a dollar sign before nothing stays
      {"a", "a", "${x", "${x"},          // unclosed brace: literal
      {"(x)?a", "a", "[$1]", "[]"},      // unset group inserts nothing
      {"a", "a", "$9", ""},              // no such group
  };
  for (const auto& c : cases) EXPECT_EQ(replace(c.pattern, c.subject, c.with), c.want) << c.pattern << " / " << c.with;
}

TEST(Regex, LiteralReplacementAndFirstOnly) {
  EXPECT_EQ(replace("-", "a-b-c", "$1_", Replacement::Literal), "a$1_b$1_c");
  EXPECT_EQ(replace("-", "a-b-c", "_", Replacement::Literal, Matches::First), "a_b-c");
}

TEST(Regex, EmptyMatchesDoNotRepeatAfterAMatch) {
  // The empty match before b gives the first dash and "aaa" the second. The empty match right
  // after "aaa" is skipped, or the result would be "-b--".
  EXPECT_EQ(replace("a*", "baaa", "-"), "-b-");
  // Three empty matches: before a, between the letters and at the end.
  EXPECT_EQ(replace("", "ab", "-"), "-a-b-");
  EXPECT_EQ(replace("x*", "\u00e9", "-"), "-\u00e9-");  // steps over whole characters
}

TEST(Regex, BacktrackingLimitFailsTheMatch) {
  auto r = re("(a+)+$");
  // Forty letters can be divided among the nested repeats in 2^39 ways, and the "!" makes each
  // fail. Giving up must be an error, not "no match".
  EXPECT_FALSE(r.search(std::string(40, 'a') + "!").has_value());
  EXPECT_FALSE(regex_replace(r, std::string(40, 'a') + "!", "", Replacement::Literal).has_value());
}

TEST(Regex, EscapeMakesEveryCharacterLiteral) {
  const std::string nasty = "a.b*c?(d)[e]{f}|g^h$i\\j+k-l#m n/é";
  EXPECT_TRUE(*re("^" + regex_escape(nasty) + "$").search(nasty));
  // Unescaped, the dot would match the x.
  EXPECT_FALSE(*re("^" + regex_escape("a.b") + "$").search("axb"));
}
