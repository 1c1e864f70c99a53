// A user's common mistakes: each is caught with a message that says what to do, and none of them
// changes anything on disk.
#include <gtest/gtest.h>
#include <unistd.h>

#include "testing.h"

using namespace vorl::testing;
namespace fs = std::filesystem;

namespace {

const std::string kSame = R"([{"type": "set_name", "text": "same"}])";
const std::string kEmpty = R"([{"type": "set_name", "text": ""}, {"type": "extension", "mode": "Remove"}])";

struct Mistake {
  std::vector<std::string> args;
  int status;
  std::string out, err;  // err: the whole of standard error
};

}  // namespace

TEST(Mistakes, AreCaughtAndSayWhatToDo) {
  Sandbox e;
  write_file(e.work / "Downloads/My File.txt", "m");
  write_file(e.work / "a.txt", "a");
  write_file(e.work / "b.txt", "b");
  write_file(e.work / "list.csv", "a.txt,x.txt\nonly\n\nb.txt,y.txt,z\n");
  const std::string kinds = "folder, image, video, audio, pdf, document, archive, file";
  const Mistake cases[] = {
      // Mistyped options end the run before anything happens; -h still wins.
      {{"--recipe", "3", "Downloads", "--aply"}, 1, "", "unknown option --aply (did you mean --apply?)\n"},
      {{"--recipe", "3", "Downloads", "--skip-error", "--apply"}, 1, "", "unknown option --skip-error (did you mean --skip-errors?)\n"},
      {{"--recipe", "3", "-n", "Downloads"}, 1, "", "unknown option -n (without --apply vorl only shows the preview)\n"},
      {{"--recipe", "3", "--dry-run", "Downloads"}, 1, "", "unknown option --dry-run (without --apply vorl only shows the preview)\n"},
      {{"--recipe", "3", "Downloads", "--out=Downloads"}, 1, "",
       "unknown option --out=Downloads (an option's value is the next word: --out Downloads)\n"},
      {{"--recipe", "3", "--frobnicate", "Downloads"}, 1, "",
       "unknown option --frobnicate (vorl --help lists the options; a file of that name goes after --)\n"},
      // Paths that name nothing: said in the preview, refused by --apply.
      {{"--recipe", "3", "./nomatch*", "a.txt"}, 0, "a.txt -> a.txt\n", "vorl: ./nomatch*: no such file or folder\n"},
      {{"--recipe", "3", "./nomatch*", "Downloads", "--apply"}, 1, "Downloads/My File.txt -> my_file.txt\n",
       "vorl: ./nomatch*: no such file or folder\n1 path(s) not found or not readable; nothing renamed\n"
       "vorl: correct them, or add --skip-errors to rename the rest\n"},
      // Problems in the preview name the way forward; --apply refuses with the same hint.
      {{"--json", kSame, "a.txt", "b.txt"}, 0, "a.txt -> same.txt  [Duplicate]\nb.txt -> same.txt  [Duplicate]\n",
       "vorl: 2 file(s) have problems: --auto-fix numbers duplicate names; --skip-errors leaves them as they are and "
       "renames the rest\n"},
      {{"--json", kEmpty, "Downloads", "--apply"}, 1, "Downloads/My File.txt ->   [Empty]\n",
       "1 file(s) have conflicts; nothing renamed\nvorl: 1 file(s) have problems: --skip-errors leaves them as they are "
       "and renames the rest\n"},
      // Unknown things are said, not silently ignored.
      {{"--json", R"([{"type": "set_name", "text": "{artsit} {nosuchtoken}"}])", "a.txt"}, 0,
       "a.txt -> {artsit} {nosuchtoken}.txt\n",
       "vorl: {artsit} is no token and stays in the names as written (did you mean {artist}?)\n"
       "vorl: {nosuchtoken} is no token and stays in the names as written (man vorl lists the tokens)\n"},
      {{"--csv", "list.csv", "a.txt", "b.txt"}, 0, "a.txt -> x.txt\nb.txt -> y.txt\n",
       "vorl: CSV line 2 has one field, not old,new: it is not used\n"
       "vorl: CSV line 4 has 3 fields: only old,new (the first two) are used\n"},
      {{"--filter", "kind:imagez", "--recipe", "3", "a.txt"}, 1, "",
       "kind:imagez: no such kind (did you mean image?); the kinds: " + kinds + ", or an extension\n"},
      {{"--filter", "*.jpg", "--recipe", "3", "a.txt", "b.txt"}, 0, "", "vorl: the filter keeps none of the 2 file(s)\n"},
      {{"--json", R"([{"type": "replace", "find": "a"}])", "a.txt"}, 1, "",
       "data did not match any variant of untagged enum Any\nstep 1 (replace): missing field \"with\"\n"},
  };
  const auto before = snapshot(e.dir.path);
  for (const auto& c : cases) {
    auto r = e.run(c.args);
    const std::string what = c.args[c.args.size() > 2 ? 2 : 0];
    EXPECT_EQ(r.status, c.status) << what;
    EXPECT_EQ(r.out, c.out) << what;
    EXPECT_EQ(r.err, c.err) << what;
    EXPECT_EQ(snapshot(e.dir.path), before) << what;
  }
}

// A file that really has an option's name is still reachable, after -- or as ./NAME.
TEST(Mistakes, FileNamedLikeAnOptionStillWorks) {
  Sandbox e;
  write_file(e.work / "--aply", "x");
  const std::string upper = R"([{"type": "case", "mode": "Upper"}])";
  auto r = e.run({"--json", upper, "--", "--aply"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "--aply -> --APLY\n");
  r = e.run({"--json", upper, "./--aply", "--apply"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "./--aply -> --APLY\nrenamed 1\n");
  EXPECT_EQ(read_file(e.work / "--APLY"), "x");
}

// --skip-errors leaves files with problems as they are, says which and why, and renames the rest;
// a file whose name does not change blocks nothing.
TEST(Mistakes, SkipErrorsLeavesProblemFilesAndRenamesTheRest) {
  Sandbox e;
  write_file(e.work / "d/keep me.txt", "k");
  write_file(e.work / "d/Q&A: why?.txt", "q");
  write_file(e.work / "d/1.txt", "1");
  write_file(e.work / "d/2.txt", "2");
  write_file(e.work / "d/ok.txt", "o");
  // keep me: no new name; 1 and 2: the same one; the rest get theirs.
  const std::string steps = R"([{"type": "replace", "find": "keep me", "with": "", "case_sensitive": true},
      {"type": "replace", "find": "1", "with": "n", "case_sensitive": true},
      {"type": "replace", "find": "2", "with": "n", "case_sensitive": true},
      {"type": "replace", "find": "ok", "with": "fine", "case_sensitive": true}])";
  auto r = e.run({"--json", steps, "d", "./missing", "--skip-errors", "--apply"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "d/1.txt -> n.txt  [Duplicate]\nd/2.txt -> n.txt  [Duplicate]\nd/keep me.txt -> .txt  [Empty]\n"
            "d/ok.txt -> fine.txt\nd/Q&A: why?.txt -> Q&A: why?.txt\nrenamed 1\n");
  EXPECT_EQ(r.err,
            "vorl: ./missing: no such file or folder\n"
            "skipped ./missing: no such file or folder\n"
            "skipped d/1.txt: another file is to get the same name\n"
            "skipped d/2.txt: another file is to get the same name\n"
            "skipped d/keep me.txt: the new name is empty\n");
  EXPECT_EQ(snapshot(e.work), (std::map<std::string, std::string>{{"d/", ""},
                                                                   {"d/1.txt", "1"},
                                                                   {"d/2.txt", "2"},
                                                                   {"d/Q&A: why?.txt", "q"},
                                                                   {"d/fine.txt", "o"},
                                                                   {"d/keep me.txt", "k"}}));
}

// A file and its companion are left together when either has a problem.
TEST(Mistakes, SkipErrorsKeepsAFileWithItsCompanions) {
  Sandbox e;
  write_file(e.work / "a.jpg", "a");
  write_file(e.work / "a.xmp", "ax");
  write_file(e.work / "b.jpg", "b");
  write_file(e.work / "x.xmp", "someone else's");
  auto r = e.run({"--json", R"([{"type": "set_name", "text": "{name}"}, {"type": "replace", "find": "a", "with": "x",
      "case_sensitive": true}, {"type": "replace", "find": "b", "with": "y", "case_sensitive": true}])",
                  "--sidecars", "a.jpg", "b.jpg", "--skip-errors", "--apply"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "skipped a.jpg: a file it goes with has a problem\nskipped a.xmp: a file of the new name is already there\n");
  EXPECT_EQ(snapshot(e.work), (std::map<std::string, std::string>{
                                  {"a.jpg", "a"}, {"a.xmp", "ax"}, {"x.xmp", "someone else's"}, {"y.jpg", "b"}}));
}

// A folder among FILES that cannot be read is said, not passed over (root reads every folder).
TEST(Mistakes, UnreadableFolderIsSaid) {
  if (::geteuid() == 0) GTEST_SKIP() << "root can read every folder";
  Sandbox e;
  write_file(e.work / "locked/a.txt", "a");
  fs::permissions(e.work / "locked", fs::perms::none);
  auto r = e.run({"--recipe", "3", "locked"});
  fs::permissions(e.work / "locked", fs::perms::owner_all);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "vorl: locked: cannot read the folder\n");
}

// A HOME where no history can be written says so: here a HOME below a file, where nothing can be
// made (as root too).
TEST(Mistakes, HistoryThatCannotBeWrittenIsSaid) {
  Sandbox e;
  write_file(e.work / "A b.txt", "a");
  write_file(e.dir / "file", "");
  auto r = run_vorl({"--recipe", "3", "A b.txt", "--apply"}, e.work, e.dir / "file");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Not a directory (os error 20)\nvorl: the history folder " +
                       (e.dir / "file/Library/Application Support/Quorvane/history").string() +
                       " cannot be written, so no batch can be kept for undo: run with a HOME you can write to\n");
  EXPECT_EQ(read_file(e.work / "A b.txt"), "a");
}
