// End-to-end runs of the recipes built from the character, numbering, date and folder steps, and of
// filter queries.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include "base/datefmt.h"
#include "testing.h"

using namespace vorl::testing;
namespace fs = std::filesystem;

namespace {

// Gives each test a sandbox of its own plus a maker of files that hold the single byte "x". Recipe
// 33 takes its new name from that content, and the size filter relies on these files being tiny.
struct Env : Sandbox {
  fs::path file(const std::string& name, int64_t modified = 0) {
    write_file(work / name, "x");
    if (modified) {
      // Access and modification time are both set, to whole seconds. A modified value of 0 means
      // the time of writing is kept, so 0 cannot be asked for as a time.
      const timespec times[2] = {{modified, 0}, {modified, 0}};
      EXPECT_EQ(utimensat(AT_FDCWD, (work / name).c_str(), times, 0), 0);
    }
    return work / name;
  }
};

std::string today() {
  // The date must be the one in Berlin: near midnight another zone would give a different day. The
  // zone holds only until the function returns.
  ScopedTz zone("Europe/Berlin");
  return *vorl::format_time(vorl::now(), "%Y-%m-%d");
}

TEST(StepsCli, RecipesGiveTheirExamplesKindOfResult) {
  struct Row {
    const char* recipe;
    const char* from;
    std::string to;
  } rows[] = {
      {"0", "IMG_4012.JPG", "IMG_4012.jpg"},
      {"3", "My File (final)!.pdf", "my_file_final.pdf"},
      {"6", "the old man.txt", "The Old Man.txt"},
      {"10", "Café Menü (v2).PDF", "cafe-menu-v2.pdf"},
      {"11", "Q&A: why?.txt", "Q&A why.txt"},
      {"12", "Report.PDF", "report.pdf"},
      {"13", "invoice 12.pdf", "INVOICE 12.pdf"},
      {"14", "THE OLD MAN.txt", "The old man.txt"},
      {"17", "Track 01 Intro.mp3", "Track Intro.mp3"},
      {"20", "notes.txt", "notes " + today() + ".txt"},
      {"21", "draft.docx", "2026-09-01 draft.docx"},
      {"22", "anything.jpg", "01.jpg"},
      {"32", "dates.txt", "dates.txt"},
      {"33", "scan0042.txt", "x.txt"},  // the file holds only "x"
  };
  for (const auto& r : rows) {
    // A fresh sandbox for each row keeps the rows independent: recipe 22 can count from 01 each
    // time and no earlier file can clash with a new name.
    Env e;
    e.file(r.from, 1788256800);  // 2026-09-01 12:00 in Berlin
    auto run = e.run({"--recipe", r.recipe, r.from});
    EXPECT_EQ(run.status, 0) << r.recipe << run.err;
    EXPECT_EQ(run.out, std::string(r.from) + " -> " + r.to + "\n") << "recipe " << r.recipe;
  }
}

TEST(StepsCli, NumbersFollowNaturalOrder) {
  Env e;
  // By plain bytes DSC_10 would come before DSC_9. The expected order compares the digits as
  // numbers, 9, 10, 100, and puts "dsc" and "DSC" together; the arguments are given in yet another
  // order.
  for (const char* n : {"DSC_10.jpg", "DSC_9.jpg", "dsc_100.jpg"}) e.file(n);
  auto run = e.run({"--recipe", "2", "DSC_10.jpg", "dsc_100.jpg", "DSC_9.jpg"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "DSC_9.jpg -> Photo 001.jpg\n"
            "DSC_10.jpg -> Photo 002.jpg\n"
            "dsc_100.jpg -> Photo 003.jpg\n");

  // The preview above renamed nothing, so the same three paths still exist for this run.
  auto applied = e.run({"--recipe", "2", "--apply", "DSC_10.jpg", "dsc_100.jpg", "DSC_9.jpg"});
  EXPECT_EQ(applied.status, 0) << applied.err;
  EXPECT_TRUE(fs::exists(e.work / "Photo 003.jpg"));
  EXPECT_FALSE(fs::exists(e.work / "dsc_100.jpg"));
}

TEST(StepsCli, FolderNameAndDatesWithNumbers) {
  Env e;
  e.file("Trip/IMG_1.jpg");
  e.file("Trip/IMG_2.jpg");
  auto folder = e.run({"--recipe", "8", "Trip"});
  EXPECT_EQ(folder.out, "Trip/IMG_1.jpg -> Trip 001.jpg\nTrip/IMG_2.jpg -> Trip 002.jpg\n") << folder.err;

  // A file made just now was created today, whether or not the file system keeps birth times.
  e.file("a.jpg");
  e.file("beach.jpg");
  // One file per run, so the number after the date is 001.
  auto dated = e.run({"--recipe", "9", "a.jpg"});
  EXPECT_EQ(dated.out, "a.jpg -> " + today() + "_001.jpg\n") << dated.err;
  auto prefixed = e.run({"--recipe", "1", "beach.jpg"});
  EXPECT_EQ(prefixed.out, "beach.jpg -> " + today() + " beach.jpg\n") << prefixed.err;
}

TEST(StepsCli, FilterQueries) {
  Env e;
  e.file("a.JPG");
  e.file("IMG_7.png");
  e.file("b.png");
  // One byte above 2,000,000, so the file passes size>2MB only if MB is decimal; 2 MiB would be
  // 2,097,152. b.png also matches ^b and kind image, but fails on size.
  write_file(e.work / "big.pdf", std::string(2'000'001, 'x'));
  // The semicolon separates alternatives and case is ignored, so a.JPG matches *.jpg, while b.png
  // matches neither pattern.
  auto wild = e.run({"--filter", "*.jpg; IMG_*", "--recipe", "12", "."});
  EXPECT_EQ(wild.out, "./a.JPG -> a.jpg\n./IMG_7.png -> img_7.png\n") << wild.err;
  auto terms = e.run({"--regex", "^b size>2MB kind:pdf,image", "--recipe", "13", "."});
  EXPECT_EQ(terms.out, "./big.pdf -> BIG.pdf\n") << terms.err;
}

TEST(StepsCli, BadFilterQueriesEndTheRunFirst) {
  Env e;
  struct Row {
    std::vector<std::string> args;
    std::string err;
  } rows[] = {
      {{"--filter", "size>2MB;*.jpg", "--recipe", "0", "missing.jpg"}, "size: use a size like 500KB or 2MB\n"},
      {{"--recipe", "0", "--filter", "len:abc", "missing.jpg"}, "len: use a number\n"},
      {{"--regex", "created<2024-13-01", "--recipe", "0", "missing.jpg"}, "created: use a date like 2025-01-31\n"},
      {{"--filter", "modified>=2025-02-30", "list"}, "modified: use a date like 2025-01-31\n"},
  };
  // missing.jpg is never created, yet the only error expected is the one about the query: queries
  // must be checked before the paths.
  for (const auto& r : rows) {
    auto run = e.run(r.args);
    EXPECT_EQ(run.status, 1) << r.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, r.err);
  }
  // The wording of a regex error is left open; only the quoted pattern is required in it.
  auto regex = e.run({"--regex", "(unclosed", "--recipe", "0", "missing.jpg"});
  EXPECT_EQ(regex.status, 1);
  EXPECT_EQ(regex.out, "");
  EXPECT_NE(regex.err.find("(unclosed"), std::string::npos) << regex.err;
}

}  // namespace
