// End-to-end runs of --edit with EDITOR set to a small script, and of --sidecars: the edited plan
// is checked and applied as any plan, and companions go with their files and come back with undo.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "testing.h"

using namespace vorl::testing;

namespace {

const std::string kPrefix = R"([{"type": "add", "text": "x_", "pos": "Prefix"}])";

struct Editing : Sandbox {
  fs::path script = dir / "editor.sh";
  fs::path seen = dir / "seen";  // what the editor was given, each round appended
  // The editor: a shell script body run with the text's path as $1. It says something, which
  // must not reach vorl's output. A plan that is never clean would reopen it for ever: the fifth
  // round fails, which cancels.
  void editor(const std::string& body) {
    const std::string rounds = (dir / "rounds").string();
    fs::remove(rounds);
    write_file(script, "#!/bin/sh\necho >> '" + rounds + "'\n[ $(wc -l < '" + rounds + "') -lt 5 ] || exit 9\n" +
                           "echo editing\ncat \"$1\" >> '" + seen.string() + "'\n" + body + "\n");
    ::chmod(script.c_str(), 0755);
  }
  Run edit(std::vector<std::string> args) const {
    args.insert(args.begin(), "--edit");
    return run_vorl(args, work, home, {{"EDITOR", script.string()}, {"VISUAL", ""}});
  }
};

TEST(EditCli, EditedNamesDeletedLinesAndSwapsAreOneBatch) {
  Editing e;
  for (auto n : {"a.txt", "b.txt", "c.txt", "d.txt"}) write_file(e.work / n, n);
  // a and b swap, c gets a name with a backslash (escaped), d's line goes: d stays as it is.
  e.editor(R"(sed -i -e 's/^a.txt	.*/a.txt	b.txt/' -e 's/^b.txt	.*/b.txt	a.txt/' \
      -e 's/^c.txt	.*/c.txt	back\\\\slash.txt/' -e '/^d.txt/d' "$1")");
  auto r = e.edit({"--json", kPrefix, "--apply", "a.txt", "b.txt", "c.txt", "d.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "a.txt -> b.txt\nb.txt -> a.txt\nc.txt -> back\\\\slash.txt\nd.txt -> d.txt\nrenamed 3\n");
  EXPECT_EQ(snapshot(e.work), (std::map<std::string, std::string>{{"a.txt", "b.txt"},
                                                                   {"b.txt", "a.txt"},
                                                                   {"d.txt", "d.txt"},
                                                                   {"back\\slash.txt", "c.txt"}}));
  const std::string seen = read_file(e.seen);
  EXPECT_NE(seen.find("\na.txt\tx_a.txt\nb.txt\tx_b.txt\nc.txt\tx_c.txt\nd.txt\tx_d.txt\n"), std::string::npos) << seen;
  EXPECT_EQ(e.run({"undo"}).status, 0);
  EXPECT_EQ(snapshot(e.work), (std::map<std::string, std::string>{
                                  {"a.txt", "a.txt"}, {"b.txt", "b.txt"}, {"c.txt", "c.txt"}, {"d.txt", "d.txt"}}));

  // Without steps, --edit starts from the names as they are; without --apply it is a preview.
  e.editor("sed -i 's/^a.txt	a.txt/a.txt	z.txt/' \"$1\"");
  r = e.edit({"a.txt", "b.txt"});
  EXPECT_EQ(r.out, "a.txt -> z.txt\nb.txt -> b.txt\n");
  EXPECT_EQ(tree(e.work), (std::vector<std::string>{"a.txt", "b.txt", "c.txt", "d.txt"}));
}

TEST(EditCli, ProblemsReopenTheEditorUntilClean) {
  Editing e;
  write_file(e.work / "a.txt", "a");
  write_file(e.work / "b.txt", "b");
  // Round 1 makes a duplicate and a line for no file; round 2 sees both and fixes the name.
  e.editor(R"(if [ -e "$1.done" ]; then sed -i 's/^b.txt	same.txt/b.txt	other.txt/' "$1"; exit 0; fi
touch "$1.done"; sed -i 's/	.*/	same.txt/' "$1"; echo 'nofile.txt	x' >> "$1")");
  auto r = e.edit({"--apply", "a.txt", "b.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "a.txt -> same.txt\nb.txt -> other.txt\nrenamed 2\n");
  EXPECT_EQ(snapshot(e.work), (std::map<std::string, std::string>{{"other.txt", "b"}, {"same.txt", "a"}}));
  const std::string seen = read_file(e.seen);
  EXPECT_NE(seen.find("# not read: nofile.txt\\tx (no file of the plan has this path)\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("a.txt\tsame.txt\n#  ^ [Duplicate]"), std::string::npos) << seen;
  EXPECT_NE(seen.find("b.txt\tsame.txt\n#  ^ [Duplicate]"), std::string::npos) << seen;
}

TEST(EditCli, EmptyTextOrFailingEditorCancels) {
  Editing e;
  write_file(e.work / "a.txt", "a");
  for (const std::string body : {"sed -i '/^[^#]/d' \"$1\"", "sed -i 's/	.*/	b.txt/' \"$1\"; exit 3"}) {
    e.editor(body);
    auto r = e.edit({"--json", kPrefix, "--apply", "a.txt"});
    EXPECT_EQ(r.status, 1) << body;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "editing\nedit cancelled; nothing changed\n");  // no terminal: the editor speaks on stderr
    EXPECT_EQ(snapshot(e.work), (std::map<std::string, std::string>{{"a.txt", "a"}}));
    EXPECT_FALSE(fs::exists(e.home / "Library/Application Support/Quorvane/history")) << body;
  }
}

TEST(SidecarsCli, CompanionsOfBothKindsGoWithTheirFileAndComeBack) {
  Sandbox box;
  for (auto n : {"IMG_1.CR3", "IMG_1.xmp", "IMG_1.CR3.xmp", "IMG_1.JPG", "IMG_2.CR3", "IMG_2.aae", "IMG_3.CR3",
                 "IMG_3.thm", "x_IMG_3.thm"})
    write_file(box.work / n, n);
  // The CR3s are chosen; IMG_1.xmp is chosen too but goes with IMG_1.CR3, renamed once. IMG_3's
  // companion would take a name that is already there.
  auto r = box.run({"--json", kPrefix, "--sidecars", "--filter", "*.CR3; IMG_1.xmp", "."});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "./IMG_1.CR3 -> x_IMG_1.CR3\n./IMG_1.CR3.xmp -> x_IMG_1.CR3.xmp\n./IMG_1.JPG -> x_IMG_1.JPG\n"
            "./IMG_1.xmp -> x_IMG_1.xmp\n./IMG_2.CR3 -> x_IMG_2.CR3\n./IMG_2.aae -> x_IMG_2.aae\n"
            "./IMG_3.CR3 -> x_IMG_3.CR3\n./IMG_3.thm -> x_IMG_3.thm  [Exists]\n");
  r = box.run({"--json", kPrefix, "--sidecars", "--apply", "IMG_1.CR3", "IMG_2.CR3", "IMG_3.CR3"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.starts_with("1 file(s) have conflicts; nothing renamed\n")) << r.err;

  fs::remove(box.work / "x_IMG_3.thm");
  const std::string photo = R"([{"type": "set_name", "text": "trip"}])";
  r = box.run({"--json", photo, "--sidecars", "--apply", "IMG_1.CR3"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "IMG_1.CR3 -> trip.CR3\nIMG_1.CR3.xmp -> trip.CR3.xmp\nIMG_1.JPG -> trip.JPG\n"
                   "IMG_1.xmp -> trip.xmp\nrenamed 4\n");
  EXPECT_EQ(read_file(box.work / "trip.CR3.xmp"), "IMG_1.CR3.xmp");
  EXPECT_EQ(read_file(box.work / "trip.xmp"), "IMG_1.xmp");
  EXPECT_EQ(box.run({"undo"}).status, 0);
  for (auto n : {"IMG_1.CR3", "IMG_1.xmp", "IMG_1.CR3.xmp", "IMG_1.JPG", "IMG_3.thm"})
    EXPECT_EQ(read_file(box.work / n), n);
}

}  // namespace
