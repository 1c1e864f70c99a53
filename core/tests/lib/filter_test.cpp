/*
 * Takes filter queries from text to verdict: parse_filter turns a query into a Filter or an error
 * message, and matches then decides on a path. The helpers parse and kept serve the tests on bare
 * names, which need no files. The FilterFiles fixture makes real files of a chosen size and
 * modification time in a temporary folder, for the terms that have to ask the disk. Terms and a
 * name pattern can stand in one query, and a path passes only when both hold.
 */
#include "lib/filter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include "testing.h"

namespace vorl {
namespace {

using testing::TempDir;
using testing::write_file;
namespace fs = std::filesystem;

// A failed parse is reported with EXPECT, because ASSERT returns without a value and can't be used
// in a function that has one. The caller then goes on with a default Filter.
Filter parse(std::string_view query, bool regex = false) {
  auto f = parse_filter(query, regex);
  EXPECT_TRUE(f) << query << ": " << (f ? "" : f.error());
  return f ? std::move(*f) : Filter{};
}

// Which of the names pass (the files need not exist).
std::vector<std::string> kept(const Filter& f, const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const auto& n : names)
    if (f.matches(n)) out.push_back(n);
  return out;
}

using Names = std::vector<std::string>;

// A value runs up to white space, so in the first row it is "2MB;*.jpg" and not "2MB". The number
// 18446744073709551616 is 2^64, one more than uint64_t holds, and 2025 is no leap year, so it has
// no 29 February. Messages give the field in lower case however the query spelled it.
TEST(ParseFilter, BadValuesEndWithTheirMessage) {
  struct Row {
    const char* query;
    const char* message;
  } rows[] = {
      {"size>2MB;*.jpg", "size: use a size like 500KB or 2MB"},
      {"size>1.2.3", "size: use a size like 500KB or 2MB"},
      {"size>kb", "size: use a size like 500KB or 2MB"},
      {"size>.", "size: use a size like 500KB or 2MB"},
      {"size>5xb", "size: use a size like 500KB or 2MB"},
      {"size>-5", "size: use a size like 500KB or 2MB"},
      {"len:abc", "len: use a number"},
      {"LEN<+", "len: use a number"},
      {"*.jpg pathlen<-1", "pathlen: use a number"},
      {"len<18446744073709551616", "len: use a number"},
      {"created<2024-13-01", "created: use a date like 2025-01-31"},
      {"Modified=2025-02-29", "modified: use a date like 2025-01-31"},
      {"modified>yesterday", "modified: use a date like 2025-01-31"},
      {"len:x size>zz", "len: use a number"},  // the first failure wins
  };
  for (const auto& r : rows) {
    auto f = parse_filter(r.query, false);
    // ASSERT, because reading error() of a successful result is not valid.
    ASSERT_FALSE(f) << r.query;
    EXPECT_EQ(f.error(), r.message) << r.query;
  }
  auto bad_regex = parse_filter("(unclosed", true);
  ASSERT_FALSE(bad_regex);
  // Only the quoted pattern is looked for, so the rest of the message may be worded freely.
  EXPECT_NE(bad_regex.error().find("(unclosed"), std::string::npos) << bad_regex.error();
}

TEST(ParseFilter, TermsAndTheirValues) {
  Filter f = parse("SIZE>1mb len<=+40 pathlen:200 created<2024-01-01 kind:.JPG,,Image,.. size>=1.5k");
  ASSERT_EQ(f.terms.size(), 6u);
  EXPECT_EQ(f.terms[0].field, Term::Size);
  EXPECT_EQ(f.terms[0].cmp, Cmp::Gt);
  // Units are powers of 1000, not of 1024: 1mb is 1,000,000 bytes, and 1.5k below is 1500.
  EXPECT_EQ(f.terms[0].number, 1'000'000u);
  EXPECT_EQ(f.terms[1].cmp, Cmp::Le);
  EXPECT_EQ(f.terms[1].number, 40u);
  // A colon means the same as an equals sign.
  EXPECT_EQ(f.terms[2].cmp, Cmp::Eq);
  EXPECT_EQ(f.terms[3].date, (CalendarDate{2024, 1, 1}));
  // Kinds are put in lower case and lose their leading dots, and entries with nothing left are
  // dropped: ".JPG,,Image,.." leaves jpg and image.
  EXPECT_EQ(f.terms[4].kinds, (Names{"jpg", "image"}));
  EXPECT_EQ(f.terms[5].number, 1500u);
  // All of the query was used up by terms, so no name pattern remains.
  EXPECT_FALSE(f.name);

  struct Row {
    const char* value;
    uint64_t bytes;
  } sizes[] = {{"500", 500}, {"2MB", 2'000'000}, {"2m", 2'000'000}, {"1.5G", 1'500'000'000}, {"3tb", 3'000'000'000'000},
               {"7b", 7}, {"0.0005k", 0}, {"1.", 1}, {".5kb", 500}, {"99999999999999999999999tb", UINT64_MAX}};
  // Fractions of a byte are cut off (0.0005k is 0.5 bytes, giving 0), and a size too large for
  // uint64_t becomes UINT64_MAX instead of wrapping to a small one. at(0) throws if the text made
  // no term.
  for (const auto& s : sizes) EXPECT_EQ(parse(std::string("size=") + s.value).terms.at(0).number, s.bytes) << s.value;

  // Case-insensitive field words include letters whose lower case is not ASCII.
  Filter odd = parse("\u017Fize>1kb \u212Aind:pdf");
  // U+017F (long s) folds to s and U+212A (Kelvin sign) folds to k, so both words are known
  // fields.
  ASSERT_EQ(odd.terms.size(), 2u);
  EXPECT_EQ(odd.terms[0].field, Term::Size);
  EXPECT_EQ(odd.terms[0].number, 1000u);
  EXPECT_EQ(odd.terms[1].field, Term::Kind);
  EXPECT_EQ(parse_filter("pathlen<\u017F", false).error(), "pathlen: use a number");
}

TEST(ParseFilter, TextThatIsNotATermStaysInTheName) {
  // A kind list ends at white space; a field glued to a word, a missing operator or a space after
  // the operator make no term.
  EXPECT_EQ(kept(parse("kind:image, pdf"), {"pdf", "a.pdf", "x.jpg"}), (Names{}));
  // The term is "kind:jpg," and "x.jpg" is left as the name pattern. y.jpg has the right kind but
  // fails the pattern.
  EXPECT_EQ(kept(parse("kind:jpg, x.jpg"), {"x.jpg", "y.jpg"}), (Names{"x.jpg"}));
  EXPECT_EQ(kept(parse("mysize>1"), {"mysize>1", "a"}), (Names{"mysize>1"}));
  EXPECT_EQ(kept(parse("size"), {"size", "a"}), (Names{"size"}));
  EXPECT_EQ(kept(parse("size> 1"), {"size> 1", "a"}), (Names{"size> 1"}));
  // A tab may come before a field, and a no-break space ends its value: the number is 9, and the x
  // after it belongs to the name.
  EXPECT_EQ(parse("\tlen<9\u00A0x").terms.size(), 1u);
}

TEST(NameFilter, Wildcards) {
  const Names all = {"a.JPG", "IMG_7.png", "b.png", "é.txt", "ab.txt", "a+b(1).txt", "a,b", ""};
  // Semicolons separate alternatives, the white space around them doesn't count, and case is
  // ignored.
  EXPECT_EQ(kept(parse("*.jpg; IMG_*"), all), (Names{"a.JPG", "IMG_7.png"}));
  // The question mark stands for one character, not one byte: é takes two bytes and passes, while
  // "ab" is two characters and fails.
  EXPECT_EQ(kept(parse("?.txt"), all), (Names{"é.txt"}));
  // Characters special to a regex, here + ( ) and the dot, stand for themselves in a wildcard
  // pattern.
  EXPECT_EQ(kept(parse("a+b(1).*"), all), (Names{"a+b(1).txt"}));
  EXPECT_EQ(kept(parse("a,b"), all), (Names{"a,b"}));
  EXPECT_EQ(kept(parse("jpg"), all), (Names{}));  // the whole name must match
  EXPECT_EQ(kept(parse(" ;; "), all), (Names{""}));  // only separators: only the empty name
  // An empty query sets no condition at all, unlike the one above that consists only of
  // separators.
  EXPECT_EQ(kept(parse(""), all), all);
  // Two terms on the same field must both hold, which leaves lengths 3 to 5: "a,b" has 3
  // characters and "ab.txt" has 6.
  EXPECT_EQ(kept(parse("len>2 len<6"), all), (Names{"a.JPG", "b.png", "é.txt", "a,b"}));
}

TEST(NameFilter, RegexSearchesAndStopsAtTheBacktrackingLimit) {
  EXPECT_EQ(kept(parse("jpg", true), {"a.jpg.txt", "JPG", "png"}), (Names{"a.jpg.txt", "JPG"}));
  // The term is taken out first and the rest is the regex. "1234.pdf" fails at \b, since a fourth
  // digit follows the three, and "123 x.txt" fails the kind.
  EXPECT_EQ(kept(parse("^\\d{3}\\b kind:pdf", true), {"123 x.pdf", "1234.pdf", "123 x.txt"}), (Names{"123 x.pdf"}));
  EXPECT_EQ(kept(parse("\\p{Greek}", true), {"αβγ", "abc"}), (Names{"αβγ"}));
  // Without the limit the first alternative would take ages before the second one matched.
  const Filter slow = parse("^(?:(a|aa)+$|a)", true);
  // The first alternative fails at the exclamation mark after a few tries, so the second one gets
  // its turn and matches.
  EXPECT_TRUE(slow.matches("a!"));
  // Sixty letters can be split into a and aa in a number of ways that grows exponentially. The
  // limit ends the search before the second alternative is tried, and a search given up counts as
  // no match, though the regex as such would fit.
  EXPECT_FALSE(slow.matches(std::string(60, 'a') + "!"));
}

class FilterFiles : public ::testing::Test {
 protected:
  // A file of the given size, modified at the given instant.
  fs::path make(const std::string& name, size_t size, int64_t modified = 1'700'000'000) {
    const fs::path p = dir / name;
    write_file(p, std::string(size, 'x'));
    // utimensat takes the access time first and the modification time second. They are set after
    // the write, which would otherwise put the current time back.
    const timespec times[2] = {{modified, 0}, {modified, 0}};
    EXPECT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
    return p;
  }
  TempDir dir;
};

TEST_F(FilterFiles, SizeAndKind) {
  // One byte separates big from exact, so the strict comparison in size>2MB is tested right at its
  // limit. The PDF is large enough but of the wrong kind.
  const auto big = make("big.jpg", 2'000'001), exact = make("exact.JPEG", 2'000'000), doc = make("big.pdf", 3'000'000);
  const Filter f = parse("size>2MB kind:image");
  EXPECT_TRUE(f.matches(big));
  EXPECT_FALSE(f.matches(exact));
  EXPECT_FALSE(f.matches(doc));
  EXPECT_TRUE(parse("size<=2mb").matches(exact));
  EXPECT_TRUE(parse("kind:image,pdf").matches(doc));
  EXPECT_TRUE(parse("kind:.PDF").matches(doc));
  EXPECT_TRUE(parse("kind:jpeg").matches(exact));
  EXPECT_FALSE(parse("kind:,.").matches(doc));  // an empty list never holds
  // A folder whose name has an extension answers to both kinds, folder and heic.
  fs::create_directory(dir / "Trip.heic");
  EXPECT_TRUE(parse("kind:folder").matches(dir / "Trip.heic"));
  EXPECT_TRUE(parse("kind:heic").matches(dir / "Trip.heic"));
  // A missing file: name, lengths and kind from the extension still work, size does not.
  EXPECT_TRUE(parse("kind:video len=5").matches(dir / "x.mov"));
  // Any size at all would satisfy size>=0, so the refusal shows that an unknown size fails the
  // term and isn't taken as 0.
  EXPECT_FALSE(parse("size>=0").matches(dir / "x.mov"));
  EXPECT_FALSE(parse("modified>1970-01-01").matches(dir / "x.mov"));
}

TEST_F(FilterFiles, LengthsCountCharactersAndBytes) {
  const auto p = make("café.txt", 1);  // 8 characters, 9 bytes
  EXPECT_TRUE(parse("len=8").matches(p));
  // pathlen counts the bytes of the whole path as it was given, not just of the file name.
  const uint64_t bytes = p.native().size();
  EXPECT_TRUE(parse("pathlen=" + std::to_string(bytes)).matches(p));
  EXPECT_TRUE(parse("len<=8 *.txt").matches(p));
  EXPECT_FALSE(parse("len<=7 *.txt").matches(p));
  // "a/é" has 1 + 1 + 2 = 4 bytes, while its name is a single character.
  EXPECT_TRUE(parse("pathlen=4 len=1").matches(fs::path("a/é")));
}

TEST_F(FilterFiles, DatesCompareLocalCalendarDays) {
  // 2025-06-01 00:30 in Berlin is still 2025-05-31 in UTC.
  testing::ScopedTz zone("Europe/Berlin");
  // 1748730600 is 22:30 UTC on 31 May, and Berlin is two hours ahead in summer.
  const auto p = make("late.txt", 1, 1748730600);
  EXPECT_TRUE(parse("modified>=2025-06-01").matches(p));
  EXPECT_TRUE(parse("modified=2025-06-01").matches(p));
  EXPECT_FALSE(parse("modified<2025-06-01").matches(p));
  // Both bounds are strict, so 1 June is the only day that fits between them.
  EXPECT_TRUE(parse("modified<2025-06-02 modified>2025-05-31").matches(p));
}

}  // namespace
}  // namespace vorl
