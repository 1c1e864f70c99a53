// The name pipeline frame and the text steps, run through new_name as the planner runs them.
#include <gtest/gtest.h>

#include "lib/pipeline.h"
#include "lib/step.h"
#include "testing.h"

using namespace vorl;
using vorl::testing::TempDir;

namespace {

// Goes the whole way from JSON to the new name: parse, prepare the steps, set up the context for
// one path, run. If the JSON does not parse, the failure is recorded and the name runs through no
// steps.
std::string renamed(std::string_view steps_json, const std::filesystem::path& p) {
  auto preset = parse_preset(steps_json);
  EXPECT_TRUE(preset.has_value()) << steps_json;
  Pipeline pipe = prepare(preset ? preset->steps : std::vector<Step>{});
  Ctx ctx{p};
  return new_name(pipe, ctx);
}

struct Case {
  const char* steps;
  const char* from;
  const char* to;
};

// EXPECT lets the remaining rows run after one fails, and the message names the steps and the
// input, since all rows share this line.
void check(const std::vector<Case>& cases) {
  for (const auto& c : cases) EXPECT_EQ(renamed(c.steps, c.from), c.to) << c.steps << " on " << c.from;
}

}  // namespace

TEST(Pipeline, SplitAndNoSteps) {
  // Steps work on the part before the last dot, and the extension is put back afterwards: emptying
  // the name of a.jpg leaves ".jpg". A leading dot starts no extension, and a dot at the very end
  // is dropped even without steps.
  check({
      {"[]", "photo.JPG", "photo.JPG"},
      {"[]", "archive.tar.gz", "archive.tar.gz"},
      {"[]", "notes.", "notes"},
      {"[]", ".bashrc", ".bashrc"},
      {R"J([{"type": "set_name", "text": ""}])J", "a.jpg", ".jpg"},
  });
  TempDir d;
  // The folder has to exist on disk, because only then is ".2024" known to be part of a folder's
  // name and not an extension. The suffix therefore lands after it.
  std::filesystem::create_directory(d / "Trip.2024");
  EXPECT_EQ(renamed(R"J([{"type": "add", "text": " x", "pos": "Suffix"}])J", d / "Trip.2024"), "Trip.2024 x");
}

TEST(Pipeline, InsertPositions) {
  // The separator is used at the start and the end only; a counted position inserts the text
  // alone.
  EXPECT_EQ(insert("hello", "X", "-", {Pos::Prefix}), "X-hello");
  EXPECT_EQ(insert("hello", "X", "-", {Pos::Suffix}), "hello-X");
  // Positions count characters, not bytes: "é" takes two bytes, and counting those would put the X
  // right after it.
  EXPECT_EQ(insert("héllo", "X", "-", {Pos::At, 2}), "héXllo");
  EXPECT_EQ(insert("héllo", "X", "-", {Pos::FromEnd, 1}), "héllXo");
  // A count beyond the length stops at the far end: the end of the name for At, its start for
  // FromEnd.
  EXPECT_EQ(insert("hello", "X", "-", {Pos::At, 100}), "helloX");
  EXPECT_EQ(insert("hello", "X", "-", {Pos::FromEnd, 100}), "Xhello");
}

TEST(Pipeline, AddAndOverwrite) {
  // Overwriting at the end replaces as many characters as the text has, or the whole name if that
  // is shorter. At a position it replaces what follows and may run past the end: "XY" at 3 in
  // "abcd" replaces only the d and gives "abcXY".
  check({
      {R"J([{"type": "add", "text": "XY", "pos": "Suffix", "overwrite": true}])J", "abcd.txt", "abXY.txt"},
      {R"J([{"type": "add", "text": "XY", "pos": "Suffix", "overwrite": true}])J", "a.txt", "XY.txt"},
      {R"J([{"type": "add", "text": "XY", "pos": {"At": 3}, "overwrite": true}])J", "abcd.txt", "abcXY.txt"},
      {R"J([{"type": "add", "text": "-", "pos": {"At": 2}}])J", "abcd.txt", "ab-cd.txt"},
  });
}

TEST(Pipeline, Replace) {
  // Without wildcards the replacement is literal, so "$1" stays as text, and an empty search
  // changes nothing. With wildcards each of "#", "*" and "?" captures what it matched. In the
  // sixth row "$3" has no such capture and becomes empty, leaving two spaces, while a lone "$" and
  // "$x" are kept. With accents ignored, a composed and a decomposed é both match a plain e.
  check({
      {R"J([{"type": "replace", "find": ".", "with": " ", "case_sensitive": true}])J", "My.Movie.2020.mkv", "My Movie 2020.mkv"},
      {R"J([{"type": "replace", "find": "-", "with": "_", "case_sensitive": true, "first_only": true}])J", "a-b-c", "a_b-c"},
      {R"J([{"type": "replace", "find": "A", "with": "$1", "case_sensitive": false}])J", "banana", "b$1n$1n$1"},
      {R"J([{"type": "replace", "find": "", "with": "x", "case_sensitive": false}])J", "abc", "abc"},
      {R"J([{"type": "replace", "find": "IMG_#", "with": "Photo $1", "case_sensitive": true, "wildcards": true}])J", "IMG_4012.jpg", "Photo 4012.jpg"},
      {R"J([{"type": "replace", "find": "*-*", "with": "$2-$1 $3 $ $x", "case_sensitive": true, "wildcards": true}])J", "ab-cd", "cd-ab  $ $x"},
      {R"J([{"type": "replace", "find": "a?c", "with": "[$1]", "case_sensitive": true, "wildcards": true}])J", "xabcx", "x[b]x"},
      {R"J([{"type": "replace", "find": "cafe", "with": "tea", "case_sensitive": false, "ignore_accents": true}])J", "Caf\u00e9 time", "tea time"},
      {R"J([{"type": "replace", "find": "cafe", "with": "tea", "case_sensitive": false, "ignore_accents": true}])J", "Cafe\u0301 time", "tea time"},
      // Accents ignored: the result is composed even when nothing matched.
      {R"J([{"type": "replace", "find": "zz", "with": "y", "case_sensitive": false, "ignore_accents": true}])J", "Cafe\u0301", "Caf\u00e9"},
  });
}

TEST(Pipeline, Regex) {
  // A pattern that does not compile leaves the name as it was. So does one that finds nothing,
  // down to the bytes: the decomposed é is not composed here, unlike in an accent-ignoring
  // replace. All matches are replaced, so both bracketed parts of the song title go. The last row
  // makes a backtracking engine try a vast number of ways to split the run of a's before the "!",
  // and the name must still come back unchanged.
  check({
      {R"J([{"type": "regex", "pattern": "^(.+?),\\s*(.+)$", "with": "$2 $1"}])J", "Doe, Jane.pdf", "Jane Doe.pdf"},
      {R"J([{"type": "regex", "pattern": "(", "with": "x"}])J", "abc.txt", "abc.txt"},
      {R"J([{"type": "regex", "pattern": "zzz", "with": "x"}])J", "Cafe\u0301.txt", "Cafe\u0301.txt"},
      {R"J([{"type": "regex", "pattern": "e\u0301", "with": "E"}])J", "Cafe\u0301.txt", "CafE.txt"},
      {R"J([{"type": "regex", "pattern": "(?<=a)b", "with": "X"}])J", "abab.txt", "aXaX.txt"},
      {R"J([{"type": "regex", "pattern": "(?<n>\\d+)", "with": "<${n}>"}])J", "v12.txt", "v<12>.txt"},
      {R"J([{"type": "regex", "pattern": "^(IMG|DSC|DSCN|DSCF|PXL|VID|MVI)_?", "with": ""}])J", "IMG_4012.jpg", "4012.jpg"},
      {R"J([{"type": "regex", "pattern": "\\s*[\\(\\[][^\\)\\]]*[\\)\\]]", "with": ""}])J", "Song (Remastered) [HD].mp3", "Song.mp3"},
      {R"J([{"type": "regex", "pattern": "(a+)+$", "with": "x"}])J", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!.txt", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!.txt"},
  });
}

TEST(Pipeline, Move) {
  // Positions start at 1, so start 1 with length 4 takes "2024"; start 0 or a start past the end
  // does nothing. The huge length is the largest 64-bit value, so adding it to the start would
  // wrap around. It has to mean "to the end": from 2 in "abc" it moves "bc" to the front and gives
  // "bca".
  check({
      {R"J([{"type": "move", "start": 1, "len": 4, "pos": "Suffix", "copy": false}])J", "2024 Trip.jpg", " Trip2024.jpg"},
      {R"J([{"type": "move", "start": 1, "len": 4, "pos": "Suffix", "copy": true}])J", "2024 Trip.jpg", "2024 Trip2024.jpg"},
      {R"J([{"type": "move", "start": 0, "len": 4, "pos": "Suffix", "copy": true}])J", "abc.jpg", "abc.jpg"},
      {R"J([{"type": "move", "start": 9, "len": 18446744073709551615, "pos": "Prefix", "copy": false}])J", "abc.jpg", "abc.jpg"},
      {R"J([{"type": "move", "start": 2, "len": 18446744073709551615, "pos": "Prefix", "copy": false}])J", "abc.jpg", "bca.jpg"},
  });
}

TEST(Pipeline, Translate) {
  // The longest key wins whatever the table order, so "abcd" becomes "2d" and not "1cd". Case is
  // ignored unless asked for, and the replacement is used as written: "Ü" gives "ue". Spaces
  // before a key are dropped, but those next to the equals sign count: "a = b" maps "a " to " b".
  // Entries without an equals sign or with an empty key are skipped.
  check({
      {R"J([{"type": "translate", "table": "ä=ae, ö=oe, ü=ue"}])J", "Müller.txt", "Mueller.txt"},
      {R"J([{"type": "translate", "table": "ä=ae, ö=oe, ü=ue"}])J", "ÜBER.txt", "ueBER.txt"},
      {R"J([{"type": "translate", "table": "ab=1,abc=2"}])J", "abcd.txt", "2d.txt"},
      {R"J([{"type": "translate", "table": "a = b"}])J", "a x.txt", " bx.txt"},
      {R"J([{"type": "translate", "table": "a =b"}])J", "a x.txt", "bx.txt"},
      {R"J([{"type": "translate", "table": "x=1,X=2", "case_sensitive": true}])J", "xX.txt", "12.txt"},
      {R"J([{"type": "translate", "table": "noequals,=empty"}])J", "noequals.txt", "noequals.txt"},
      {R"J([{"type": "translate", "table": "", "to_latin": true}])J", "Москва.txt", "Moskva.txt"},
  });
}

TEST(Pipeline, StepsTakeAnyName) {
  const char* all = R"J([{"type": "replace", "find": "a", "with": "b", "case_sensitive": false, "ignore_accents": true},
                        {"type": "regex", "pattern": ".", "with": "$0$0"},
                        {"type": "move", "start": 2, "len": 3, "pos": {"FromEnd": 1}, "copy": false},
                        {"type": "translate", "table": "x=y", "to_latin": true},
                        {"type": "add", "text": "z", "pos": {"At": 1}, "overwrite": true}])J";
  // An empty name, a very long one, invalid UTF-8, stacked accents, an emoji with a skin tone and
  // right-to-left letters: each puts strain on code that counts or cuts characters.
  for (std::string name : {std::string(""), std::string(4000, 'a'), std::string("bad\xFF\xFE"), std::string("e\u0301\u0301\u0301"),
                           std::string("\U0001F600\U0001F3FD"), std::string("\u05E9\u05DC\u05D5\u05DD")}) {
    std::string out = renamed(all, name);
    // The exact result is left open. What matters is that the steps finish and put no zero byte
    // into the name, since a file name cannot hold one.
    EXPECT_TRUE(out.empty() || out.find('\0') == std::string::npos);
  }
}
