// End-to-end runs of applying, undoing and CSV lists: report lines, skipped lines, journals.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing.h"

using namespace vorl::testing;
namespace fs = std::filesystem;

namespace {

// Puts x_ in front of a name, so a.txt becomes x_a.txt.
const std::string kPrefix = R"([{"type": "add", "text": "x_", "pos": "Prefix"}])";

struct Env {
  TempDir dir;
  fs::path home = dir / "home";
  fs::path work = dir / "work";
  fs::path history = home / "Library/Application Support/Quorvane/history";
  Env() {
    fs::create_directories(home);
    fs::create_directories(work);
  }
  Run run(const std::vector<std::string>& args) { return run_vorl(args, work, home); }
  size_t journals() {  // the files beside them (.ids, .pending) are not journals
    if (!fs::exists(history)) return 0;
    auto names = tree(history);
    return static_cast<size_t>(std::ranges::count_if(names, [](const std::string& n) { return n.ends_with(".json"); }));
  }
};

TEST(ApplyCli, AppliesAndUndoesBatchByBatch) {
  Env e;
  write_file(e.work / "a.txt", "a");
  write_file(e.work / "b.txt", "b");

  auto r = e.run({"--json", kPrefix, "--apply", "a.txt", "b.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "a.txt -> x_a.txt\nb.txt -> x_b.txt\nrenamed 2\n");
  EXPECT_EQ(r.err, "");
  r = e.run({"--json", R"([{"type": "case", "mode": "Upper"}])", "--apply", "x_a.txt"});
  EXPECT_EQ(r.out, "x_a.txt -> X_A.txt\nrenamed 1\n");
  EXPECT_EQ(tree(e.work), (std::vector<std::string>{"X_A.txt", "x_b.txt"}));
  ASSERT_EQ(e.journals(), 2u);
  const std::string journal = read_file(e.history / tree(e.history)[1]);  // [0]: its identities, beside it
  EXPECT_EQ(journal, "{\n  \"pairs\": [\n    [\n      \"a.txt\",\n      \"x_a.txt\"\n    ],\n    [\n      \"b.txt\",\n"
                     "      \"x_b.txt\"\n    ]\n  ],\n  \"copy\": false,\n  \"times\": []\n}");

  r = e.run({"undo"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "undone\n");
  EXPECT_EQ(tree(e.work), (std::vector<std::string>{"x_a.txt", "x_b.txt"}));
  EXPECT_EQ(e.run({"undo"}).out, "undone\n");
  EXPECT_EQ(tree(e.work), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(read_file(e.work / "a.txt"), "a");
  r = e.run({"undo"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "nothing to undo\n");
  EXPECT_EQ(e.journals(), 0u);

  // No change at all: nothing to rename, no journal.
  r = e.run({"--json", "[]", "--apply", "a.txt"});
  EXPECT_EQ(r.out, "a.txt -> a.txt\nnothing to rename\n");
  EXPECT_EQ(e.journals(), 0u);
}

TEST(ApplyCli, ConflictsStopAndAutoFixNumbers) {
  Env e;
  for (auto n : {"1.txt", "2.txt", "3.txt"}) write_file(e.work / n, n);
  const std::string same = R"([{"type": "set_name", "text": "same"}])";
  auto r = e.run({"--json", same, "--apply", "."});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.starts_with("3 file(s) have conflicts; nothing renamed\nvorl: 3 file(s) have problems: --auto-fix"))
      << r.err;
  EXPECT_EQ(e.journals(), 0u);

  r = e.run({"--json", same, "--auto-fix", "--apply", "."});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "./1.txt -> same.txt\n./2.txt -> same 2.txt\n./3.txt -> same 3.txt\nrenamed 3\n");
  EXPECT_EQ(read_file(e.work / "same 3.txt"), "3.txt");
}

TEST(ApplyCli, DatesThatCannotBeSetAreSkippedLines) {
  Env e;
  write_file(e.work / "a.txt", "");
  write_file(e.work / "b.txt", "");
  // Moves the modification time well away from the creation time, so that setting one from the
  // other is a real change.
  fs::last_write_time(e.work / "a.txt", fs::file_time_type::clock::now() - std::chrono::hours(48));
  fs::last_write_time(e.work / "b.txt", fs::file_time_type::clock::now() - std::chrono::hours(48));
  // a: modification date back to its creation date (settable); b: creation date to its
  // modification date, which Linux cannot do.
  auto r = e.run({"--json", R"([{"type": "times", "created": "Keep", "modified": "Created"}])", "--apply", "a.txt"});
  // The name stays, so the count of renames is 0, but the changed date alone is enough for a
  // journal.
  EXPECT_EQ(r.out, "a.txt -> a.txt\nrenamed 0, set dates on 1\n");
  EXPECT_EQ(e.journals(), 1u);
  r = e.run({"--json", R"([{"type": "times", "created": "Modified", "modified": "Keep"}])", "--skip-errors",
             "--apply", "b.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "b.txt -> b.txt\nrenamed 0\n");
  EXPECT_TRUE(r.err.starts_with("skipped b.txt: dates not set: ")) << r.err;
  EXPECT_EQ(e.journals(), 1u);  // nothing changed: no journal of its own
}

// The modification time changes although the creation time cannot: the batch keeps its journal,
// and undo puts the old modification time back.
TEST(ApplyCli, DatesOnlyBatchIsUndone) {
  Env e;
  write_file(e.work / "a.txt", "a");
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(48);
  fs::last_write_time(e.work / "a.txt", old);
  // One step asks for both dates: the creation time, which can't be set, and the modification
  // time, which can.
  auto r = e.run({"--json", R"([{"type": "times", "created": "Modified", "modified": "Now"}])", "--apply", "a.txt"});
  // The file is reported as skipped and not counted under the dates set, although its modification
  // time did change.
  EXPECT_EQ(r.out, "a.txt -> a.txt\nrenamed 0\n");
  EXPECT_TRUE(r.err.starts_with("skipped a.txt: dates not set: ")) << r.err;
  EXPECT_NE(fs::last_write_time(e.work / "a.txt"), old);
  EXPECT_EQ(e.journals(), 1u);
  EXPECT_EQ(e.run({"undo"}).out, "undone\n");
  // Exact equality, so the old time has to come through the journal without being rounded.
  EXPECT_EQ(fs::last_write_time(e.work / "a.txt"), old);
}

// A batch whose process died: every command points to undo, which puts each file back from
// wherever it got to, and numbers a file whose old name another has taken meanwhile.
TEST(ApplyCli, BatchCutShortIsReportedAndUndone) {
  Env e;
  fs::create_directories(e.history);
  write_file(e.history / "20260101-120000.000000.json",
             R"({"pairs": [["a.txt", "x_a.txt"], ["b.txt", "x_b.txt"], ["c.txt", "x_c.txt"]]})");
  write_file(e.work / "x_a.txt", "a");  // moved
  write_file(e.work / "b.txt", "b");    // never moved
  write_file(e.work / "x_c.txt", "c");  // moved, and its old name taken since
  write_file(e.work / "c.txt", "newcomer");
  // The record names each file by its identity before the batch moved it.
  std::string record = "vorl unfinished batch 1\nbegin 3\n";
  for (auto [from, to, now] : {std::array{"a.txt", "x_a.txt", "x_a.txt"}, std::array{"b.txt", "x_b.txt", "b.txt"},
                               std::array{"c.txt", "x_c.txt", "x_c.txt"}}) {
    struct stat st;
    ASSERT_EQ(::stat((e.work / now).c_str(), &st), 0);
    record += fmt::format("{}:{}{}:{} {} {}\n", strlen(from), from, strlen(to), to, st.st_dev, st.st_ino);
  }
  write_file(e.history / "20260101-120000.000000.pending", record + "end\n");

  const std::string notice =
      "vorl: a batch was cut short (20260101-120000.000000.json); run `vorl undo` to put its files back\n";
  auto r = e.run({"list"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, notice);
  r = e.run({"undo"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "c.txt is taken; the file is at c 2.txt\n"
            "not every file is back; the batch stays in the history for another `vorl undo`\n");
  EXPECT_EQ(tree(e.work), (std::vector<std::string>{"a.txt", "b.txt", "c 2.txt", "c.txt"}));
  EXPECT_EQ(read_file(e.work / "c 2.txt"), "c");
  EXPECT_EQ(read_file(e.work / "c.txt"), "newcomer");
  EXPECT_EQ(e.journals(), 1u);
  EXPECT_EQ(e.run({"list"}).err, "");
  // Once the name is free, the next undo brings that file home, and the batch is done.
  fs::rename(e.work / "c.txt", e.work / "newcomer.txt");
  r = e.run({"undo"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "undone\n");
  EXPECT_EQ(read_file(e.work / "c.txt"), "c");
  EXPECT_EQ(e.journals(), 0u);
}

// Undo brings back every file of a batch whatever names its files pass between one another:
// chains and swaps through numbered names (what --auto-fix makes, or a CSV list), cycles, changes
// of case. A name that another file of the same batch holds is never "taken".
TEST(ApplyCli, UndoPutsBackChainsSwapsCyclesAndNumberedNames) {
  const std::string lower = R"([{"type": "case", "mode": "Lower"}])";
  struct Case {
    const char* what;
    std::vector<const char*> files;
    std::string csv;
    std::vector<std::string> args;
  } cases[] = {
      {"auto-fix chain", {"a.txt", "A.txt"}, "", {"--json", lower, "--auto-fix", "--apply", "a.txt", "A.txt"}},
      {"CSV chain", {"a.txt", "A.txt"}, "A.txt,a.txt\na.txt,a 2.txt\n", {"--csv", "names.csv", "--apply", "A.txt", "a.txt"}},
      {"swap with a numbered name", {"p.txt", "p 2.txt"}, "p.txt,p 2.txt\np 2.txt,p.txt\n",
       {"--csv", "names.csv", "--apply", "p.txt", "p 2.txt"}},
      {"cycle", {"x", "y", "z"}, "x,y\ny,z\nz,x\n", {"--csv", "names.csv", "--apply", "x", "y", "z"}},
      {"chain into numbered names", {"n.txt", "n 2.txt"}, "n.txt,n 2.txt\nn 2.txt,n 3.txt\n",
       {"--csv", "names.csv", "--apply", "n.txt", "n 2.txt"}},
      {"case only", {"IMG.JPG", "b.TXT"}, "", {"--json", lower, "--apply", "IMG.JPG", "b.TXT"}},
  };
  for (const auto& c : cases) {
    Env e;
    for (auto f : c.files) write_file(e.work / f, f);
    if (!c.csv.empty()) write_file(e.work / "names.csv", c.csv);
    const auto before = snapshot(e.work);
    auto r = e.run(c.args);
    ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
    ASSERT_NE(snapshot(e.work), before) << c.what;
    r = e.run({"undo"});
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
    EXPECT_EQ(r.out, "undone\n") << c.what;
    EXPECT_EQ(r.err, "") << c.what;
    EXPECT_EQ(snapshot(e.work), before) << c.what;
    EXPECT_EQ(e.journals(), 0u) << c.what;
  }
}

// Ctrl-C or SIGTERM at a chosen rename of the real binary (strace delivers it at that system call):
// the batch stops cleanly, says so, ends with the status of an interrupted program, leaves every
// file under a visible name, and undo takes back whatever it journalled.
TEST(ApplyCli, StoppedBySignalAtEachRenameEndsCleanly) {
  if (!fs::exists("/usr/bin/strace") || run_vorl({"-o", "/dev/null", "true"}, ".", "", {}, "UTC", "/usr/bin/strace").status != 0)
    GTEST_SKIP() << "strace cannot trace here";
  // LeakSanitizer cannot run under ptrace.
  const std::map<std::string, std::string> kUntraced{{"ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1"}};
  for (auto [sig, status] : {std::pair{"SIGINT", 130}, std::pair{"SIGTERM", 143}}) {
    for (int k = 1;; ++k) {
      Env e;
      for (auto d : {"a", "a/b"})
        for (auto f : {"1.txt", "2.txt", "3.txt"}) write_file(e.work / d / f, std::string(d) + "/" + f);
      write_file(e.work / "names.csv", "a/1.txt,2.txt\na/2.txt,1.txt\n");  // a swap beside the prefixes
      const auto before = snapshot(e.work);
      auto r = run_vorl({"-f", "-o", "/dev/null", "-e", fmt::format("inject=renameat2:signal={}:when={}", sig, k), VORL_BINARY,
                         "--csv", "names.csv", "--json", kPrefix, "-r", "--apply", "a"},
                        e.work, e.home, kUntraced, "UTC", "/usr/bin/strace");
      const std::string at = fmt::format("{} at rename {}", sig, k);
      if (r.status == 0) break;  // past the batch's last rename
      EXPECT_EQ(r.status, status) << at << ": " << r.err;
      EXPECT_TRUE(r.err.find("stopped") != std::string::npos) << at << ": " << r.err;
      for (const auto& [rel, content] : snapshot(e.work)) EXPECT_EQ(rel.find("/."), std::string::npos) << at << ": " << rel;
      EXPECT_EQ(e.run({"list"}).err, "") << at;  // no batch left cut short
      r = e.run({"undo"});
      EXPECT_TRUE(r.status == 0 || r.err == "nothing to undo\n") << at << ": " << r.err;
      EXPECT_EQ(snapshot(e.work), before) << at;
      if (HasFailure() || k > 40) return;
    }
  }
}

// Undo, plain or of a batch by its id, moves only the batch's own files: a file that another
// program put at a new name stays where it is, the batch's file is listed, and the batch stays in
// the history. A journal without the identities beside it (an older version's) undoes by name.
TEST(ApplyCli, UndoLeavesAFileThatIsNotTheBatchs) {
  enum class Then { MovedAwayAndReplaced, ReplacedInPlace, OldJournal };
  for (bool by_id : {false, true}) {
    for (Then then : {Then::MovedAwayAndReplaced, Then::ReplacedInPlace, Then::OldJournal}) {
      const std::string what = fmt::format("{} {}", by_id ? "--undo ID" : "undo", static_cast<int>(then));
      Env e;
      write_file(e.work / "a.txt", "a");
      write_file(e.work / "b.txt", "b");
      ASSERT_EQ(e.run({"--json", kPrefix, "--apply", "a.txt", "b.txt"}).status, 0) << what;
      const auto names = tree(e.history);
      ASSERT_EQ(names.size(), 2u) << what;  // the journal and its identities
      const std::string id = fs::path(names[1]).stem().string();
      if (then == Then::MovedAwayAndReplaced) {
        fs::rename(e.work / "x_a.txt", e.dir / "away.txt");
        write_file(e.work / "x_a.txt", "foreign");
      } else if (then == Then::ReplacedInPlace) {
        write_file(e.work / "new.txt", "foreign");
        fs::rename(e.work / "new.txt", e.work / "x_a.txt");
      } else {
        fs::remove(e.history / names[0]);
      }
      auto r = by_id ? e.run({"--undo", id, "--apply"}) : e.run({"undo"});
      if (then == Then::OldJournal) {
        EXPECT_EQ(r.status, 0) << what << ": " << r.err;
        EXPECT_EQ(snapshot(e.work), (std::map<std::string, std::string>{{"a.txt", "a"}, {"b.txt", "b"}})) << what;
        EXPECT_EQ(e.journals(), 0u) << what;
        continue;
      }
      EXPECT_EQ(r.status, 1) << what;
      EXPECT_EQ(r.err, "not found: a.txt\nnot every file is back; the batch stays in the history for another `vorl undo`\n")
          << what;
      EXPECT_EQ(snapshot(e.work), (std::map<std::string, std::string>{{"b.txt", "b"}, {"x_a.txt", "foreign"}})) << what;
      EXPECT_EQ(tree(e.history), names) << what;
      EXPECT_EQ(read_file(e.history / names[1]),
                "{\n  \"pairs\": [\n    [\n      \"a.txt\",\n      \"x_a.txt\"\n    ]\n  ],\n  \"copy\": false,\n"
                "  \"times\": []\n}")
          << what;
      if (then == Then::MovedAwayAndReplaced) {
        EXPECT_EQ(read_file(e.dir / "away.txt"), "a") << what;
        // The batch's own file back at its new name: now it goes home, and the batch is done.
        fs::rename(e.work / "x_a.txt", e.dir / "foreign.txt");
        fs::rename(e.dir / "away.txt", e.work / "x_a.txt");
        r = e.run({"undo"});
        EXPECT_EQ(r.status, 0) << what << ": " << r.err;
        EXPECT_EQ(snapshot(e.work), (std::map<std::string, std::string>{{"a.txt", "a"}, {"b.txt", "b"}})) << what;
        EXPECT_FALSE(fs::exists(e.history) && !tree(e.history).empty()) << what;
      }
    }
  }
}

// A batch large enough that its files' identities are looked up on all cores, in pieces that split
// one large folder: every file goes under its new name with its own content, and undo brings each back.
TEST(ApplyCli, LargeBatchComesBackWhole) {
  Env e;
  for (int i = 0; i < 40000; ++i) {
    const std::string rel = (i % 4 == 0 ? "b/" : "a/") + std::to_string(i) + ".txt";
    write_file(e.work / rel, rel);
  }
  const auto before = snapshot(e.work);
  auto r = e.run({"--json", kPrefix, "-r", "--apply", "a", "b"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto after = snapshot(e.work);
  ASSERT_EQ(after.size(), before.size());
  for (const auto& [rel, content] : before) {
    if (rel.ends_with('/')) continue;  // the folders themselves
    const size_t slash = rel.find('/');
    const std::string renamed = rel.substr(0, slash + 1) + "x_" + rel.substr(slash + 1);
    auto it = after.find(renamed);
    ASSERT_NE(it, after.end()) << renamed;
    EXPECT_EQ(it->second, content) << renamed;
  }
  r = e.run({"undo"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(snapshot(e.work), before);
}

TEST(ApplyCli, UndoNeedsTheWorkingFolderOfTheBatch) {
  Env e;
  write_file(e.work / "a.txt", "a");
  ASSERT_EQ(e.run({"--json", kPrefix, "--apply", "a.txt"}).status, 0);
  auto r = run_vorl({"undo"}, e.dir.path, e.home);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "No such file or directory (os error 2)\nvorl: the batch named its files from the folder it ran in, "
                   "and x_a.txt is not here: run vorl undo from that folder\n");
  EXPECT_EQ(e.journals(), 1u);
  EXPECT_EQ(e.run({"undo"}).out, "undone\n");
  EXPECT_EQ(read_file(e.work / "a.txt"), "a");
}

TEST(ApplyCli, CsvListsAndCopies) {
  Env e;
  for (auto n : {"photos/IMG_1.jpg", "photos/IMG_2.jpg", "photos/other.jpg"}) write_file(e.work / n, n);
  // The first row separates its fields with a comma and gives a bare file name; the second uses a
  // tab, a path and quoted fields. Inside quotes a comma is plain text and a doubled quote stands
  // for one, so the second target is Sea, "and" sky.jpg.
  write_file(e.work / "names.csv", "IMG_1.jpg,Beach.jpg\r\n\"photos/IMG_2.jpg\"\t\"Sea, \"\"and\"\" sky.jpg\"\r\n");
  auto r = e.run({"--csv", "names.csv", "--apply", "photos"});
  EXPECT_EQ(r.status, 0);
  // other.jpg is in no row and there are no steps, so it is listed with its own name and not
  // counted.
  EXPECT_EQ(r.out, "photos/IMG_1.jpg -> Beach.jpg\nphotos/IMG_2.jpg -> Sea, \"and\" sky.jpg\n"
                   "photos/other.jpg -> other.jpg\nrenamed 2\n");
  EXPECT_EQ(read_file(e.work / "photos/Sea, \"and\" sky.jpg"), "photos/IMG_2.jpg");

  fs::create_directory(e.work / "out");
  // Occupies the target of photos/other.jpg, so the copy has to be numbered x_other 2.jpg and this
  // content has to survive.
  write_file(e.work / "out/x_other.jpg", "already there");
  r = e.run({"--json", kPrefix, "--out", "out", "--copy", "--auto-fix", "--apply", "photos"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.ends_with("copied 3\n")) << r.out;
  EXPECT_EQ(read_file(e.work / "out/x_other.jpg"), "already there");
  EXPECT_EQ(read_file(e.work / "out/x_other 2.jpg"), "photos/other.jpg");
  EXPECT_EQ(tree(e.work / "photos").size(), 3u);  // the originals stay

  // The copy batch is passed over: undo reverses the CSV batch before it.
  EXPECT_EQ(e.run({"undo"}).out, "undone\n");
  EXPECT_EQ(read_file(e.work / "photos/IMG_2.jpg"), "photos/IMG_2.jpg");
  EXPECT_EQ(e.run({"undo"}).err, "nothing to undo\n");
}

TEST(ApplyCli, NameThatIsOnlyAnExtensionIsRefused) {
  // Nothing to describe in a blank picture: the content recipes would leave ".png", a hidden file.
  Env e;
  const fs::path blank = fs::path(VORL_SOURCE_DIR) / "tests/fixtures/content/blank.png";
  for (auto n : {"holiday.png", "beach.png"}) fs::copy_file(blank, e.work / n);
  for (const char* recipe : {"33", "34"}) {
    auto r = e.run({"--recipe", recipe, "--auto-fix", "--apply", "holiday.png", "beach.png"});
    EXPECT_EQ(r.status, 1) << recipe;
    EXPECT_EQ(r.out, "beach.png -> .png  [Empty]\nholiday.png -> .png  [Empty]\n") << recipe;
    // A model that is not installed is named first; the refusal and its hint follow.
    EXPECT_NE(r.err.find("2 file(s) have conflicts; nothing renamed\nvorl: "), std::string::npos) << r.err;
  }
  EXPECT_EQ(tree(e.work), (std::vector<std::string>{"beach.png", "holiday.png"}));
  EXPECT_EQ(read_file(e.work / "beach.png"), read_file(blank));
  EXPECT_EQ(e.journals(), 0u);
}

TEST(ApplyCli, OutFolderTargetLeftByAShallowerFile) {
  // Groups run deepest first: s/t/g.txt moves before o/f.txt has left, so the preview must say so.
  Env e;
  write_file(e.work / "s/t/g.txt", "g");
  write_file(e.work / "o/f.txt", "f");
  // With --out o, g.txt heads for o/f.txt while the file there heads for o/h.txt.
  write_file(e.work / "names.csv", "s/t/g.txt,f.txt\no/f.txt,h.txt\n");
  auto r = e.run({"--csv", "names.csv", "--out", "o", "--apply", "s/t/g.txt", "o/f.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "o/f.txt -> o/h.txt\ns/t/g.txt -> o/f.txt  [Exists]\n");
  EXPECT_EQ(read_file(e.work / "o/f.txt"), "f");

  r = e.run({"--csv", "names.csv", "--out", "o", "--auto-fix", "--apply", "s/t/g.txt", "o/f.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Auto-fix picks another free name, f 2.txt, and leaves the order of the moves as it is.
  EXPECT_EQ(r.out, "o/f.txt -> o/h.txt\ns/t/g.txt -> o/f 2.txt\nrenamed 2\n");
  EXPECT_EQ(read_file(e.work / "o/f 2.txt"), "g");
  EXPECT_EQ(read_file(e.work / "o/h.txt"), "f");
  EXPECT_EQ(e.run({"undo"}).out, "undone\n");
  EXPECT_EQ(tree(e.work), (std::vector<std::string>{"names.csv", "o/", "o/f.txt", "s/", "s/t/", "s/t/g.txt"}));
  EXPECT_EQ(read_file(e.work / "s/t/g.txt"), "g");

  // The other way round the deeper file leaves first, and the chain runs as previewed.
  write_file(e.work / "names.csv", "o/f.txt,g.txt\ns/t/g.txt,h.txt\n");
  // Here s/t/g.txt is the deeper file and moves to h.txt first, so its old name is free when
  // o/f.txt arrives. The contents checked below prove that neither file overwrote the other.
  r = e.run({"--csv", "names.csv", "--out", "s/t", "--apply", "o/f.txt", "s/t/g.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "o/f.txt -> s/t/g.txt\ns/t/g.txt -> s/t/h.txt\nrenamed 2\n");
  EXPECT_EQ(read_file(e.work / "s/t/g.txt"), "f");
  EXPECT_EQ(read_file(e.work / "s/t/h.txt"), "g");
}

}  // namespace
