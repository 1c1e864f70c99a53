/*
 * Checks the steps that insert text into a file name: numbers, dates, parent folders and words
 * from the content. The helpers names and name run the usual path: prepare turns the steps into a
 * Pipeline, and new_name applies it to the Ctx of a file. Number steps look only at the positions
 * stored in that Ctx, so their files need not exist. Date and content steps read real files, which
 * the tests make in a temporary folder.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <climits>

#include "base/datefmt.h"
#include "lib/pipeline.h"
#include "lib/step_run.h"
#include "testing.h"

namespace vorl {
namespace {

using testing::TempDir;
using testing::write_file;

// The new names of files at the given positions of the list (folder_index = index).
std::vector<std::string> names(std::vector<Step> steps, const std::vector<fs::path>& paths) {
  // One pipeline serves all the paths, as it would for a real list. The steps are moved into it.
  Pipeline p = prepare(std::move(steps));
  std::vector<std::string> out;
  for (size_t i = 0; i < paths.size(); ++i) {
    // The second value is the position in the whole list, the third the position within the file's
    // folder.
    Ctx ctx{paths[i], i, i};
    out.push_back(new_name(p, ctx));
  }
  return out;
}

std::string name(Step step, const fs::path& path) { return names({std::move(step)}, {path})[0]; }

// Starts from a number placed after the stem with a space before it. The callables in set then run
// from left to right and may change any field, including these defaults.
step::Number number(int64_t start, int64_t step, uint64_t pad, auto&&... set) {
  step::Number n;
  n.start = start, n.step = step, n.pad = pad, n.pos = {Pos::Suffix}, n.sep = " ";
  (set(n), ...);
  return n;
}

TEST(FormatNum, Formats) {
  struct Row {
    int64_t v;
    uint64_t pad;
    NumFormat format;
    const char* want;
  } rows[] = {
      {7, 3, NumFormat::Decimal, "007"},        {1234, 3, NumFormat::Decimal, "1234"},
      {-7, 3, NumFormat::Decimal, "-007"},      {0, 0, NumFormat::Decimal, "0"},
      {INT64_MIN, 0, NumFormat::Decimal, "-9223372036854775808"},
      {255, 4, NumFormat::Hex, "00ff"},         {-255, 4, NumFormat::Hex, "-0255"},
      {INT64_MAX, 0, NumFormat::Hex, "7fffffffffffffff"},
      {1, 5, NumFormat::Letters, "a"},          {26, 0, NumFormat::Letters, "z"},
      {27, 0, NumFormat::Letters, "aa"},        {28, 0, NumFormat::Letters, "ab"},
      {52, 0, NumFormat::Letters, "az"},        {53, 0, NumFormat::Letters, "ba"},
      {702, 0, NumFormat::Letters, "zz"},       {703, 0, NumFormat::Letters, "aaa"},
      {INT64_MAX, 0, NumFormat::Letters, "crpxnlskvljfhg"},
      {0, 2, NumFormat::Letters, "00"},         {-5, 2, NumFormat::Letters, "-05"},
      {3999, 9, NumFormat::Roman, "MMMCMXCIX"}, {4, 0, NumFormat::Roman, "IV"},
      {1994, 0, NumFormat::Roman, "MCMXCIV"},   {4000, 0, NumFormat::Roman, "4000"},
      {0, 2, NumFormat::Roman, "00"},           {-1, 0, NumFormat::Roman, "-1"},
  };
  // Padding counts digits without the sign, so -7 at width 3 is "-007". Letters work like
  // spreadsheet columns, with no zero digit: 702 = 26 * 26 + 26 is zz, and 703 = 676 + 26 + 1 is
  // aaa. Zero and negative values have no letters or Roman form and fall back to padded decimal,
  // as do Roman values above 3999 and negative hex. INT64_MIN is there because its positive
  // counterpart doesn't fit in int64_t.
  for (const auto& r : rows) EXPECT_EQ(format_num(r.v, r.pad, r.format), r.want) << r.v;
  // Padding beyond 65535 has no meaning; it must not cost gigabytes either.
  EXPECT_EQ(format_num(5, UINT64_MAX, NumFormat::Decimal).size(), 65535u);
  // The width is cut to 65535 digits, and the minus sign comes on top.
  EXPECT_EQ(format_num(-5, 1'000'000, NumFormat::Hex).size(), 65536u);
}

TEST(NumberStep, Sequences) {
  const std::vector<fs::path> five = {"a/1.jpg", "a/2.jpg", "a/3.jpg", "a/4.jpg", "a/5.jpg"};
  EXPECT_EQ(names({number(1, 1, 3)}, {"x.jpg", "y.jpg", "z.jpg"}),
            (std::vector<std::string>{"x 001.jpg", "y 002.jpg", "z 003.jpg"}));
  // With repeat 2 the position is halved and rounded down before counting: 0, 0, 1, 1, 2 gives 1,
  // 1, 2, 2, 3.
  EXPECT_EQ(names({number(1, 1, 0, [](auto& n) { n.repeat = 2; })}, five),
            (std::vector<std::string>{"1 1.jpg", "2 1.jpg", "3 2.jpg", "4 2.jpg", "5 3.jpg"}));
  // With restart 3 the positions run 0, 1, 2, 0, 1, so the fourth file begins at 1 again.
  EXPECT_EQ(names({number(1, 1, 0, [](auto& n) { n.restart = 3; })}, five),
            (std::vector<std::string>{"1 1.jpg", "2 2.jpg", "3 3.jpg", "4 1.jpg", "5 2.jpg"}));
  EXPECT_EQ(names({number(10, -5, 0)}, {"a", "b", "c", "d"}), (std::vector<std::string>{"a 10", "b 5", "c 0", "d -5"}));
  // The format is chosen for each value: 10 and 5 become j and e, then 0 and -5 are written as
  // decimals within the same sequence.
  EXPECT_EQ(names({number(10, -5, 0, [](auto& n) { n.format = NumFormat::Letters; })}, {"a", "b", "c", "d"}),
            (std::vector<std::string>{"a j", "b e", "c 0", "d -5"}));
  // Wraps around instead of overflowing.
  EXPECT_EQ(names({number(INT64_MAX, 1, 0)}, {"a", "b"}), (std::vector<std::string>{"a 9223372036854775807", "b -9223372036854775808"}));
  // The recipe "Sequence 01, 02, 03".
  EXPECT_EQ(name({step::SetName{""}}, "anything.jpg"), ".jpg");
  // SetName clears the stem and leaves the extension, so the number becomes the whole stem. The
  // order of the steps matters: the other way round, the number would be wiped out.
  EXPECT_EQ(names({step::SetName{""}, number(1, 1, 2, [](auto& n) { n.pos = {Pos::Prefix}, n.sep = ""; })},
                  {"anything.jpg"}),
            (std::vector<std::string>{"01.jpg"}));
}

TEST(NumberStep, PerFolderCountsWithinEachFolder) {
  Pipeline p = prepare({number(1, 1, 3, [](auto& n) { n.per_folder = true; })});
  // The positions in the list are 7 and 8, which would give 008 and 009. The folder positions 0
  // and 1 give 001 and 002.
  Ctx first{"b/x.jpg", 7, 0}, second{"b/y.jpg", 8, 1};
  EXPECT_EQ(new_name(p, first), "x 001.jpg");
  EXPECT_EQ(new_name(p, second), "y 002.jpg");
}

TEST(DateStep, WritesTheChosenDateInLocalTime) {
  testing::ScopedTz zone("Europe/Berlin");
  TempDir dir;
  const fs::path file = dir / "beach.jpg";
  write_file(file, "x");
  // 2026-09-27 14:03:11 in Berlin.
  const timespec times[2] = {{1790510591, 0}, {1790510591, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  auto date = [&](DateSource source, const char* format, Pos pos = {Pos::Prefix}, const char* sep = " ") {
    return name(step::Date{source, format, pos, sep}, file);
  };
  EXPECT_EQ(date(DateSource::Modified, "%Y-%m-%d"), "2026-09-27 beach.jpg");
  // A colon is not allowed in a name, so the lookalike U+A789 takes its place.
  EXPECT_EQ(date(DateSource::Modified, "%H:%M:%S", {Pos::Suffix}, "_"), "beach_14\uA78903\uA78911.jpg");
  // A format that can't be carried out adds nothing, not even the separator.
  EXPECT_EQ(date(DateSource::Modified, "%Q"), "beach.jpg");
  // An empty format is valid and gives an empty date, so the separator is still inserted.
  EXPECT_EQ(date(DateSource::Modified, ""), " beach.jpg");
  EXPECT_EQ(date(DateSource::Opened, "%F"), "2026-09-27 beach.jpg");  // the access time
  // Capture time, date added and creation time all fall back to the file's creation time.
  const std::string created = date(DateSource::Created, "%F %T%.f");
  EXPECT_EQ(date(DateSource::Taken, "%F %T%.f"), created);
  EXPECT_EQ(date(DateSource::Added, "%F %T%.f"), created);
  // Today is read when the step runs.
  const std::string before = *format_time(now(), "%F");
  const std::string today = date(DateSource::Today, "%F", {Pos::At, 2}, "");
  const std::string after = *format_time(now(), "%F");
  EXPECT_TRUE(today == "be" + before + "ach.jpg" || today == "be" + after + "ach.jpg") << today;
}

TEST(DateStep, EmptyStemKeepsTheSeparator) {
  const auto got = names({step::SetName{""}, step::Date{DateSource::Today, "%Y", {Pos::Prefix}, "-"}}, {"a.jpg"});
  // The separator stays though there is no stem to separate from, giving a name such as
  // "2026-.jpg".
  EXPECT_EQ(got[0], *format_time(now(), "%Y") + "-.jpg");
}

TEST(ParentStep, FolderNames) {
  // levels counts upwards from the file, where 1 is the folder that holds it.
  auto parent = [](uint64_t levels, const char* path) { return name(step::Parent{levels, {Pos::Prefix}, "_"}, path); };
  EXPECT_EQ(parent(1, "Trip/IMG_1.jpg"), "Trip_IMG_1.jpg");
  // Level 0 is treated as 1.
  EXPECT_EQ(parent(0, "Trip/IMG_1.jpg"), "Trip_IMG_1.jpg");
  EXPECT_EQ(parent(2, "/photos/2024/Trip/IMG_1.jpg"), "2024_IMG_1.jpg");
  // Empty parts and "." are no folders and are not counted.
  EXPECT_EQ(parent(1, "a//b/./c.jpg"), "b_c.jpg");
  // A byte that isn't valid UTF-8 turns into U+FFFD, so the new name is valid text.
  EXPECT_EQ(parent(1, "Trip/\xFFx/c.jpg"), "\uFFFDx_c.jpg");
  // None of these paths names a folder at that level: the root, "." and ".." don't count, and
  // "a/.." isn't traced back to another one. The name stays as it is, without a stray separator.
  for (const char* path : {"c.jpg", "../c.jpg", "./c.jpg", "/c.jpg", "a/../c.jpg"})
    EXPECT_EQ(parent(1, path), "c.jpg") << path;
  EXPECT_EQ(parent(3, "a/b.jpg"), "b.jpg");
  // The largest level must not wrap around to a folder that exists.
  EXPECT_EQ(parent(UINT64_MAX, "a/b/c/d.jpg"), "d.jpg");
  // The recipe "Folder name + number".
  EXPECT_EQ(names({step::SetName{""}, step::Parent{1, {Pos::Suffix}, ""}, number(1, 1, 3)}, {"Trip/IMG_1.jpg"}),
            (std::vector<std::string>{"Trip 001.jpg"}));
}

TEST(TimesAndContentSteps, ContentIsInsertedOrStandsAlone) {
  TempDir dir;
  write_file(dir / "scan.txt", "\n  Invoice 2291: Acme Corp\nTotal");
  const step::Content content{ContentMode::Text, 3, {Pos::Suffix}, " - "};
  // Blank lines and leading spaces are skipped, the colon is dropped, and the first three words
  // are used.
  EXPECT_EQ(name(content, dir / "scan.txt"), "scan - Invoice 2291 Acme.txt");
  // With an empty stem the separator is left out, unlike in a date step.
  EXPECT_EQ(names({step::SetName{""}, content}, {dir / "scan.txt"})[0], "Invoice 2291 Acme.txt");
}

TEST(TimesAndContentSteps, LeaveNamesAloneWhenNothingToAdd) {
  TempDir dir;
  write_file(dir / "empty.bin", "");
  // A Times step sets file times and has no part in the name.
  EXPECT_EQ(name(step::Times{TimeSet::Now, TimeSet::Created}, dir / "empty.bin"), "empty.bin");
  EXPECT_EQ(name(step::Content{ContentMode::Text, 3, {Pos::Prefix}, " "}, dir / "empty.bin"), "empty.bin");
  EXPECT_EQ(name(step::Content{ContentMode::Labels, 3, {Pos::Prefix}, " "}, dir / "missing.jpg"), "missing.jpg");
}

}  // namespace
}  // namespace vorl
