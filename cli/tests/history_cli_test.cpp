// End-to-end runs of --history, --undo ID and --format json: any batch undone by its id unless a
// later one moved the same files, and the JSON lines that scripts read.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "testing.h"

using namespace vorl::testing;
using nlohmann::json;

namespace {

// Puts x_ in front of the name, so a.txt becomes x_a.txt. Run on two files, it gives batches whose
// results are easy to tell from the originals.
const std::string kPrefix = R"([{"type": "add", "text": "x_", "pos": "Prefix"}])";
// Changes the stem and leaves the extension alone: x_a.txt becomes X_A.txt.
const std::string kUpper = R"([{"type": "case", "mode": "Upper"}])";

// Parses each line as a JSON document of its own. A line that is not JSON, even a blank one, makes
// parse throw and so fails the calling test; empty output gives an empty vector.
std::vector<json> json_lines(const std::string& out) {
  std::vector<json> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
  return lines;
}

// The batch ids that --history lists, newest first.
std::vector<std::string> ids(const Sandbox& box) {
  std::vector<std::string> out;
  // The listing ends with a report line that has no id, so it is skipped here and only batches are
  // counted.
  for (const auto& j : json_lines(box.run({"--history", "--format", "json"}).out))
    if (j.contains("id")) out.push_back(j["id"]);
  return out;
}

TEST(HistoryCli, UndoesAnyBatchByIdUnlessALaterOneMovedItsFiles) {
  Sandbox box;
  for (auto n : {"a.txt", "b.txt", "c.txt"}) write_file(box.work / n, n);
  ASSERT_EQ(box.run({"--json", kPrefix, "--apply", "a.txt", "b.txt"}).status, 0);  // 1: a, b
  ASSERT_EQ(box.run({"--json", kUpper, "--apply", "x_a.txt"}).status, 0);          // 2: a again
  ASSERT_EQ(box.run({"--json", kPrefix, "--apply", "c.txt"}).status, 0);           // 3: c
  // Newest first, so id[0] is batch 3 (c), id[1] is batch 2 (a again) and id[2] is batch 1 (a and
  // b).
  const auto id = ids(box);
  // An ASSERT, because the indexing below would run past the end of a shorter list.
  ASSERT_EQ(id.size(), 3u);

  auto r = box.run({"--history"});
  EXPECT_EQ(r.status, 0);
  std::istringstream lines(r.out);
  std::string first;
  std::getline(lines, first);
  EXPECT_TRUE(first.starts_with(id[0] + "  ")) << first;
  // Batch 3 held c.txt alone, hence the singular; the dot is the folder, as the file was named
  // relative to the working one.
  EXPECT_TRUE(first.ends_with("  1 file  .  renamed")) << first;
  EXPECT_NE(r.out.find("  2 files  .  renamed\n"), std::string::npos) << r.out;

  // The oldest batch: batch 2 renamed x_a.txt again, so it is refused, naming the file.
  r = box.run({"--undo", id[2], "--apply"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "batch " + id[1] + " moved these files again since; undo it first:\n  x_a.txt\n");
  // The refusal covers the whole batch: x_b.txt keeps its name too, although batch 2 never touched
  // it.
  EXPECT_EQ(tree(box.work), (std::vector<std::string>{"X_A.txt", "x_b.txt", "x_c.txt"}));

  // The middle batch first: a preview, then the undo itself; the newest batch stays.
  r = box.run({"--undo", id[1]});
  EXPECT_EQ(r.out, "X_A.txt -> x_a.txt\n");
  EXPECT_EQ(tree(box.work), (std::vector<std::string>{"X_A.txt", "x_b.txt", "x_c.txt"}));
  r = box.run({"--undo", id[1], "--apply"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "X_A.txt -> x_a.txt\nundone\n");
  // Now the oldest can go; batch 3 is untouched.
  r = box.run({"--undo", id[2], "--apply", "--format", "json"});
  EXPECT_EQ(r.status, 0) << r.err;
  auto out = json_lines(r.out);
  // One line for each of the two files, then the closing report at out[2].
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], json({{"from", "x_a.txt"}, {"to", "a.txt"}, {"problem", nullptr}}));
  EXPECT_EQ(out[2]["report"], "undo");
  EXPECT_EQ(out[2]["version"], 1);
  EXPECT_EQ(out[2]["applied"], true);
  EXPECT_EQ(out[2]["complete"], true);
  // Each file was written with its first name as content, so the snapshot shows which file ended
  // up under which name, not just that the names exist.
  EXPECT_EQ(snapshot(box.work), (std::map<std::string, std::string>{{"a.txt", "a.txt"}, {"b.txt", "b.txt"},
                                                                     {"x_c.txt", "c.txt"}}));
  // Both undone batches have left the history; only batch 3 is still listed.
  EXPECT_EQ(ids(box), std::vector<std::string>{id[0]});

  r = box.run({"--undo", "nope"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "no batch nope in the history\n");
  // Batch 3 is the one left, so this turns x_c.txt back into c.txt.
  EXPECT_EQ(box.run({"undo"}).out, "undone\n");  // plain undo still takes the newest
  EXPECT_EQ(tree(box.work), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
}

TEST(HistoryCli, UndoNeverOverwritesAFileThatTookTheOldName) {
  Sandbox box;
  write_file(box.work / "a.txt", "old");
  ASSERT_EQ(box.run({"--json", kPrefix, "--apply", "a.txt"}).status, 0);
  write_file(box.work / "a.txt", "new");  // not by a batch: nothing to refuse, but never overwritten
  // A later batch that copied the file moved nothing: no reason to refuse either.
  fs::create_directories(box.work / "out");
  // The empty recipe keeps the name, so the copy lands at out/x_a.txt and x_a.txt stays where
  // batch 1 put it.
  ASSERT_EQ(box.run({"--json", "[]", "--out", "out", "--copy", "--apply", "x_a.txt"}).status, 0);
  const auto id = ids(box);
  ASSERT_EQ(id.size(), 2u);
  auto r = box.run({"--undo", id[1]});
  // The preview reports the taken name as a conflict, yet the apply below still moves the file,
  // under a free name.
  EXPECT_EQ(r.out, "x_a.txt -> a.txt  [Exists]\n");
  r = box.run({"--undo", id[1], "--apply"});
  EXPECT_EQ(r.status, 1);  // not every file is back: the batch stays in the history
  // The contents tell the two apart: "old" came back as "a 2.txt", while the "new" file kept
  // a.txt.
  EXPECT_EQ(snapshot(box.work), (std::map<std::string, std::string>{
                                    {"a 2.txt", "old"}, {"a.txt", "new"}, {"out/", ""}, {"out/x_a.txt", "old"}}));
  EXPECT_EQ(ids(box), id);
}

TEST(HistoryCli, JsonLinesOfPreviewApplyAndHistory) {
  Sandbox box;
  write_file(box.work / "a.txt", "a");
  // Occupies the name that b.txt would get from the prefix, which gives the Exists problem below.
  write_file(box.work / "x_b.txt", "taken");
  write_file(box.work / "b.txt", "b");

  auto r = box.run({"--json", kPrefix, "--format", "json", "a.txt", "b.txt"});
  // A conflict in a preview is only reported, so the status is 0; the same files with --apply give
  // 1.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(json_lines(r.out),
            (std::vector<json>{{{"from", "a.txt"}, {"to", "x_a.txt"}, {"problem", nullptr}},
                               {{"from", "b.txt"}, {"to", "x_b.txt"}, {"problem", "Exists"}},
                               {{"report", "preview"}, {"version", 1}, {"files", 2}, {"problems", 1}}}));
  // Messages stay on standard error as they are.
  r = box.run({"--json", kPrefix, "--format", "json", "--apply", "a.txt", "b.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.starts_with("1 file(s) have conflicts; nothing renamed\nvorl: ")) << r.err;
  // Just the two file lines: a refused apply prints no closing report, so a script can't take it
  // for a finished one.
  EXPECT_EQ(json_lines(r.out).size(), 2u);

  r = box.run({"--json", kPrefix, "--format", "json", "--apply", "a.txt"});
  auto out = json_lines(r.out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1]["report"], "apply");
  EXPECT_EQ(out[1]["action"], "renamed");
  EXPECT_EQ(out[1]["files"], 1);
  // The id reported by the apply must be the one the history lists, so that a script can pass it
  // on to --undo.
  const std::string batch = out[1]["batch"];

  out = json_lines(box.run({"--history", "--format", "json"}).out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0]["id"], batch);
  EXPECT_EQ(out[0]["files"], 1);
  EXPECT_EQ(out[0]["did"], json::array({"renamed"}));
  EXPECT_EQ(out[0]["cut_short"], false);
  // Compares the whole object, so an added or missing key in the report fails here as well.
  EXPECT_EQ(out[1], json({{"report", "history"}, {"version", 1}, {"batches", 1}}));

  // An unknown format is refused with an error rather than falling back to text.
  r = box.run({"--format", "yaml", "--history"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "unknown format: yaml (json or text)\n");
}

TEST(HistoryCli, BatchCutShortAndUnreadableJournal) {
  Sandbox box;
  const fs::path history = box.home / "Library/Application Support/Quorvane/history";
  // One file moved from d to e and another with only its dates changed. The listing therefore
  // counts 2 files, names both actions, and says "moved" because the folder differs, not
  // "renamed".
  write_file(history / "20260101-120000.000000.json", R"({"pairs": [["d/a.txt", "e/a.txt"]], "times": [["d/b.txt",
      {"secs_since_epoch": 0, "nanos_since_epoch": 0}, {"secs_since_epoch": 0, "nanos_since_epoch": 0}]]})");
  // Shares its stem with the journal above, which ties the marker to that batch and has it listed
  // as cut short.
  write_file(history / "20260101-120000.000000.pending", "vorl unfinished batch 1\n");  // its process is gone
  // Incomplete JSON: the batch must still be listed by its id, without failing the run or hiding
  // the older one.
  write_file(history / "20260102-080000.000000.json", "{");
  auto r = box.run({"--history"});
  EXPECT_EQ(r.status, 0);
  // The journal holds no time of the batch itself; the one shown matches its file name,
  // 20260101-120000 becoming 2026-01-01 12:00:00.
  EXPECT_EQ(r.out, "20260102-080000.000000  unreadable journal\n"
                   "20260101-120000.000000  2026-01-01 12:00:00  2 files  d  moved, dates  cut short\n");
  auto j = json_lines(box.run({"--history", "--format", "json"}).out);
  // Two batches and the closing report.
  ASSERT_EQ(j.size(), 3u);
  EXPECT_EQ(j[0]["readable"], false);
  EXPECT_EQ(j[1]["cut_short"], true);
  EXPECT_EQ(j[1]["folder"], "d");
  EXPECT_EQ(j[1]["did"], json::array({"moved", "dates"}));
}

TEST(HistoryCli, FoldersRenamedThemselvesDeepestFirst) {
  Sandbox box;
  write_file(box.work / "trip/day/a.jpg", "a");
  write_file(box.work / "trip/b.jpg", "b");
  const std::string upper = R"([{"type": "case", "mode": "Upper"}])";
  // Without -r only the named folder is planned; trip/day is left out.
  auto r = box.run({"--json", upper, "--folders", "trip"});
  EXPECT_EQ(r.out, "trip -> TRIP\n");
  r = box.run({"--json", upper, "--folders", "-r", "--apply", "trip"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The inner folder goes first: once trip had become TRIP, the path trip/day would no longer
  // exist.
  EXPECT_EQ(r.out, "trip/day -> DAY\ntrip -> TRIP\nrenamed 2\n");
  // Only folders are renamed: a.jpg and b.jpg keep their lower-case names and move along with
  // their parents.
  EXPECT_EQ(snapshot(box.work), (std::map<std::string, std::string>{
                                    {"TRIP/", ""}, {"TRIP/DAY/", ""}, {"TRIP/DAY/a.jpg", "a"}, {"TRIP/b.jpg", "b"}}));
  EXPECT_EQ(box.run({"undo"}).status, 0);
  EXPECT_EQ(tree(box.work), (std::vector<std::string>{"trip/", "trip/b.jpg", "trip/day/", "trip/day/a.jpg"}));
}

}  // namespace
