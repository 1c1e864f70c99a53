/*
 * Pins down the journal's JSON text, what the reader accepts and refuses, and how journals are
 * named, listed and chosen for undo. Writing is compared character by character, while reading is
 * fed hand-written text in several shapes. Names and order belong together: journal_path puts the
 * time into the name, history sorts by name, and last_undoable walks back from the newest to one
 * that can be undone.
 */
#include "lib/journal.h"

#include <gtest/gtest.h>

#include "split_paths.h"
#include "testing.h"

namespace vorl {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

TEST(Journal, WritesTheExactLayout) {
  TempDir dir;
  ASSERT_TRUE(write_journal(dir / "j.json", Journal{testing::split_pairs({{"a.txt", "b.txt"}}), false, {}}));
  // Two spaces per level, an empty list kept as [] on its line, and no newline at the end.
  EXPECT_EQ(read_file(dir / "j.json"),
            "{\n  \"pairs\": [\n    [\n      \"a.txt\",\n      \"b.txt\"\n    ]\n  ],\n  \"copy\": false,\n"
            "  \"times\": []\n}");
  // Escapes at the start, in the middle and at the end of a name.
  ASSERT_TRUE(write_journal(dir / "e.json", Journal{testing::split_pairs({{"\x01" "a\\b\rc\x1f", "\""}}), false, {}}));
  EXPECT_NE(read_file(dir / "e.json").find("\"\\u0001a\\\\b\\rc\\u001f\",\n      \"\\\"\"\n"), std::string::npos);

  // The quotes and the tab need escapes, but ü is written as it is. 999999999 is the largest
  // nanosecond part below a full second.
  Journal j{{}, true, {{"dir/\"q\"\tü.jpg", {1700000000, 5}, {0, 999999999}}}};
  ASSERT_TRUE(write_journal(dir / "t.json", j));
  EXPECT_EQ(read_file(dir / "t.json"),
            R"({
  "pairs": [],
  "copy": true,
  "times": [
    [
      "dir/\"q\"\tü.jpg",
      {
        "secs_since_epoch": 1700000000,
        "nanos_since_epoch": 5
      },
      {
        "secs_since_epoch": 0,
        "nanos_since_epoch": 999999999
      }
    ]
  ]
})");
  // Reading the same file back shows that the escapes and both times survive the round trip.
  auto back = read_journal(dir / "t.json");
  ASSERT_TRUE(back);
  ASSERT_EQ(back->times.size(), 1u);
  EXPECT_EQ(back->times[0].path, j.times[0].path);
  EXPECT_EQ(back->times[0].created, (Instant{1700000000, 5}));
  EXPECT_EQ(back->times[0].modified, (Instant{0, 999999999}));
  EXPECT_TRUE(back->copy);
}

TEST(Journal, RefusesWhatItCannotStoreAndWritesNothing) {
  TempDir dir;
  // The byte 0xff never occurs in UTF-8, so JSON text cannot hold this name. The message shows the
  // byte as \xff.
  auto r = write_journal(dir / "j.json", Journal{testing::split_pairs({{"a\xff.txt", "b.txt"}}), false, {}});
  ASSERT_FALSE(r);
  EXPECT_EQ(display(r.error()), "a\\xff.txt: path contains invalid UTF-8 characters");
  // There are no pairs here, so only the time one second before the epoch can cause the refusal.
  r = write_journal(dir / "j.json", Journal{{}, false, {{"a", {-1, 0}, {0, 0}}}});
  ASSERT_FALSE(r);
  EXPECT_EQ(display(r.error()), "SystemTime must be later than UNIX_EPOCH");
  // Both attempts used this path, so one check covers the two of them.
  EXPECT_FALSE(fs::exists(dir / "j.json"));
}

TEST(Journal, ReadsEveryAcceptedForm) {
  TempDir dir;
  struct Case {
    const char* text;
    size_t pairs;
    bool copy;
    size_t times;
  };
  // A bare list of pairs means no copy and no times, as do missing keys in an object. Unknown keys
  // are skipped with all they contain, even a nested "pairs" or "copy", and keys may come in any
  // order.
  const Case cases[] = {
      {R"([["a", "b"]])", 1, false, 0},
      {R"({"pairs": [["a", "b"], ["c", "d"]]})", 2, false, 0},
      {R"({"extra": {"pairs": [1, {"copy": [2]}]}, "pairs": [["a", "b"]], "more": [[["x"]]]})", 1, false, 0},
      {R"({"times": [["a", [1, 2], {"nanos_since_epoch": 3, "secs_since_epoch": 4}]], "extra": 1,
          "copy": true, "pairs": []})", 0, true, 1},
  };
  for (const auto& c : cases) {
    write_file(dir / "j.json", c.text);
    auto j = read_journal(dir / "j.json");
    // The streamed part is evaluated only when the assertion fails, so error() is not asked of a
    // journal that was read.
    ASSERT_TRUE(j) << c.text << ": " << j.error().message;
    EXPECT_EQ(j->pairs.size(), c.pairs) << c.text;
    EXPECT_EQ(j->copy, c.copy) << c.text;
    EXPECT_EQ(j->times.size(), c.times) << c.text;
  }
  write_file(dir / "j.json", R"([["a", "b"]])");
  EXPECT_EQ(read_journal(dir / "j.json")->pairs[0], (std::pair<SplitPath, SplitPath>{"a", "b"}));
  // A time given as a list is seconds first, then nanoseconds.
  write_file(dir / "j.json", R"({"pairs": [], "times": [["a", [1, 2], [3, 4]]]})");
  EXPECT_EQ(read_journal(dir / "j.json")->times[0].modified, (Instant{3, 4}));
}

TEST(Journal, RejectsEverythingElse) {
  TempDir dir;
  // All of these are valid JSON with the wrong shape, and they share one message whatever the
  // mismatch. A repeated key counts as a mismatch too.
  const char* mismatched[] = {
      R"({"copy": false})",                        // no pairs
      R"({"pairs": [["a"]]})",                     // pair of one
      R"({"pairs": [["a", "b", "c"]]})",           // pair of three
      R"({"pairs": [], "copy": "yes"})",
      R"({"pairs": [], "times": [["a", [-1, 0], [0, 0]]]})",
      R"({"pairs": [], "times": [["a", {"secs_since_epoch": 1}, [0, 0]]]})",
      R"("text")",
      R"({"pairs": [], "pairs": []})",
  };
  for (const char* text : mismatched) {
    write_file(dir / "j.json", text);
    auto j = read_journal(dir / "j.json");
    ASSERT_FALSE(j) << text;
    EXPECT_EQ(j.error().message, "data did not match any variant of untagged enum Any") << text;
  }
  write_file(dir / "j.json", "{\"pairs\": 5,\n  \"copy\": [,]\n}");  // the syntax error wins
  auto j = read_journal(dir / "j.json");
  ASSERT_FALSE(j);
  EXPECT_NE(j.error().message.find("line 2"), std::string::npos) << j.error().message;
  EXPECT_EQ(read_journal(dir / "missing.json").error().kind, ErrKind::NotFound);
}

TEST(Journal, HistoryIsNewestFirstAndUndoSkipsCopiesAndJunk) {
  TempDir dir;
  for (auto name : {"b.json", "a.json", "a.txt", "c.JSON", ".json"}) write_file(dir / name, "");
  // b.json was written first and still leads, so the order comes from names, not file times. The
  // ending must be exactly .json after a stem, and empty files are listed as well.
  EXPECT_EQ(history(dir.path), (std::vector<fs::path>{dir / "b.json", dir / "a.json"}));
  EXPECT_TRUE(history(dir / "missing").empty());

  TempDir h;
  EXPECT_FALSE(last_undoable(h.path));
  ASSERT_TRUE(write_journal(h / "20250101-000000.000001.json", Journal{testing::split_pairs({{"a", "b"}}), false, {}}));
  ASSERT_TRUE(write_journal(h / "20250101-000000.000002.json", Journal{testing::split_pairs({{"c", "d"}}), true, {}}));
  write_file(h / "20250101-000000.000003.json", "{not json");
  // From the newest back, 3 cannot be parsed and 2 is a copy, which leaves 1.
  EXPECT_EQ(last_undoable(h.path), h / "20250101-000000.000001.json");
}

TEST(Journal, NamedAfterTheLocalStartTime) {
  // 2025-01-31 13:22:33.123456789 UTC is 14:22:33 in Berlin.
  testing::ScopedTz berlin("Europe/Berlin");
  // The fraction is cut to six digits, not rounded: 123456789 nanoseconds give 123456.
  EXPECT_EQ(journal_path("h", Instant{1738329753, 123456789}), fs::path("h/20250131-142233.123456.json"));
}

}  // namespace
}  // namespace vorl
