// End-to-end runs with what strangers can put in front of vorl: file names that look like options,
// tags and names holding terminal escapes, a missing HOME with a journal planted in the working
// folder, shared history folders, links planted among dated files, names that are not UTF-8.
// Each checks what was printed, what changed on disk and that nothing else did.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "media.h"
#include "testing.h"

using namespace vorl::testing;
namespace fs = std::filesystem;

namespace {

const std::string kUpper = R"([{"type": "case", "mode": "Upper"}])";

std::string history_of(const fs::path& home) { return (home / "Library/Application Support/Quorvane/history").string(); }

// A journal as vorl writes them, compact: the pairs it would turn back and the dates it would restore.
std::string journal(const std::vector<std::pair<std::string, std::string>>& pairs, const std::string& dated = "") {
  std::string s = R"({"pairs": [)";
  for (size_t i = 0; i < pairs.size(); ++i)
    s += (i ? ", " : "") + std::string("[\"") + pairs[i].first + "\", \"" + pairs[i].second + "\"]";
  s += R"(], "copy": false, "times": [)";
  if (!dated.empty()) {
    const std::string t = R"({"secs_since_epoch": 1500000000, "nanos_since_epoch": 0})";
    s += "[\"" + dated + "\", " + t + ", " + t + "]";
  }
  return s + "]}";
}

int64_t mtime(const fs::path& p, bool follow = true) {
  struct stat st;
  if ((follow ? stat(p.c_str(), &st) : lstat(p.c_str(), &st)) != 0) return -1;
  return st.st_mtim.tv_sec;
}

void set_mtime(const fs::path& p, int64_t secs) {
  const timespec t[2] = {{secs, 0}, {secs, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), t, 0), 0);
}

// Runs vorl as another user and without HOME, so that the home folder can only come from the
// password database. Needs root.
// The binary with its core and plugins, copied into a folder every user can enter: the build may lie
// where others cannot (a checkout under /root). Run with LD_LIBRARY_PATH set to that folder.
struct SharedCopy {
  TempDir dir;
  fs::path binary = dir / "vorl";
  SharedCopy() {
    const fs::path bin = fs::path(VORL_BINARY).parent_path();
    for (const auto& entry : fs::directory_iterator(bin)) {
      const std::string name = entry.path().filename().string();
      if (name == "vorl" || (name.starts_with("libvorl_") && name.ends_with(".so"))) fs::copy_file(entry.path(), dir / name);
    }
    fs::permissions(dir.path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  }
};

Run run_as(uid_t uid, const std::vector<std::string>& args, const fs::path& cwd, const fs::path& binary) {
  TempDir io;
  const fs::path out = io / "out", err = io / "err";
  int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(o, 1);
    dup2(e, 2);
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    char tz[] = "TZ=UTC";
    std::string libs = "LD_LIBRARY_PATH=" + binary.parent_path().string();  // the build's RUNPATH names the build
    char* envp[] = {tz, libs.data(), nullptr};
    if (chdir(cwd.c_str()) != 0 || setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0) _exit(99);
    execve(binary.c_str(), argv.data(), envp);
    _exit(98);
  }
  close(o);
  close(e);
  int st = 0;
  waitpid(pid, &st, 0);
  Run r;
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  r.out = read_file(out);
  r.err = read_file(err);
  return r;
}

}  // namespace

// A file called --apply or undo, put on the command line by a glob, is a file after "--".
TEST(HostileCli, FileNamesThatLookLikeOptions) {
  Sandbox box;
  for (auto n : {"--apply", "undo", "list", "a.txt"}) write_file(box.work / n, n);
  // A batch to undo, so that an undo taken from a file name would show.
  write_file(box.work / "b.txt", "b");
  ASSERT_EQ(box.run({"--json", kUpper, "--apply", "b.txt"}).status, 0);

  auto r = box.run({"--json", kUpper, "--", "--apply", "a.txt", "list", "undo"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "--apply -> --APPLY\na.txt -> A.txt\nlist -> LIST\nundo -> UNDO\n");
  EXPECT_EQ(tree(box.work), (std::vector<std::string>{"--apply", "B.txt", "a.txt", "list", "undo"}));
  EXPECT_EQ(read_file(box.work / "--apply"), "--apply");
  EXPECT_EQ(tree(history_of(box.home)).size(), 2u);  // the batch is still there to undo (journal and identities)
}

// Tags and names with terminal escapes and line feeds are shown escaped; new names holding
// control characters are illegal; "." and ".." too; an illegal name is shown whole.
TEST(HostileCli, NamesAndTagsThatHoldControlCharacters) {
  Sandbox box;
  const std::string evil = "\x1b[2K\x1b[1Aok.mp3 -> fine.mp3\n\x1b]0;owned\x07";
  write_file(box.work / "song.mp3", media::mp3({{"TIT2", evil}}));
  write_file(box.work / "two\nlines.txt", "2");
  write_file(box.work / "x.txt", "x");

  struct Row {
    std::vector<std::string> args;
    std::string out;
  } rows[] = {
      {{"--json", R"([{"type": "set_name", "text": "{title}"}])", "--apply", "song.mp3"},
       "song.mp3 -> \\x1b[2K\\x1b[1Aok.mp3 -> fine.mp3\\n\\x1b]0;owned\\x07.mp3  [Illegal]\n"},
      // A line feed kept in a new name is illegal too: shown on one line, and never carried to a new
      // name; a name left as it is stays the file's own and blocks nothing.
      {{"--json", R"([{"type": "add", "text": "+", "pos": "Prefix"}])", "--apply", "two\nlines.txt"},
       "two\\nlines.txt -> +two\\nlines.txt  [Illegal]\n"},
      {{"--json", "[]", "two\nlines.txt"}, "two\\nlines.txt -> two\\nlines.txt\n"},
      {{"--json", R"([{"type": "set_name", "text": "."}, {"type": "extension", "mode": "Remove"}])", "--apply",
        "x.txt"},
       "x.txt -> .  [Illegal]\n"},
      {{"--json", R"([{"type": "set_name", "text": ".."}, {"type": "extension", "mode": "Remove"}])", "--apply",
        "x.txt"},
       "x.txt -> ..  [Illegal]\n"},
      {{"--json", R"([{"type": "set_name", "text": "a/b"}])", "--apply", "x.txt"}, "x.txt -> a/b.txt  [Illegal]\n"},
  };
  for (const auto& row : rows) {
    auto r = box.run(row.args);
    EXPECT_EQ(r.out, row.out) << row.args[1];
    const bool applied = row.args[2] == "--apply";
    EXPECT_EQ(r.status, applied ? 1 : 0) << row.args[1];
    if (applied) EXPECT_TRUE(r.err.starts_with("1 file(s) have conflicts; nothing renamed\n")) << r.err;
  }
  EXPECT_EQ(tree(box.work), (std::vector<std::string>{"song.mp3", "two\nlines.txt", "x.txt"}));
  EXPECT_EQ(read_file(box.work / "x.txt"), "x");
  EXPECT_FALSE(fs::exists(history_of(box.home)));
}

// One name that is not UTF-8 beside good ones: the preview shows its byte, and the refusal names it.
TEST(HostileCli, NameThatIsNotUtf8) {
  Sandbox box;
  for (auto n : {"a.txt", "bad\xff.txt", "c.txt"}) write_file(box.work / n, n);
  auto r = box.run({"--json", kUpper, "--apply", "."});
  EXPECT_EQ(r.out, "./a.txt -> A.txt\n./bad\\xff.txt -> BAD\uFFFD.txt\n./c.txt -> C.txt\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "./bad\\xff.txt: path contains invalid UTF-8 characters\n");
  EXPECT_EQ(tree(box.work), (std::vector<std::string>{"a.txt", "bad\xff.txt", "c.txt"}));
  EXPECT_EQ(read_file(box.work / "bad\xff.txt"), "bad\xff.txt");
}

// Without HOME the home folder comes from the password database; a journal planted under the
// working folder is never read. Without any home folder, history and presets are refused.
TEST(HostileCli, NoHomeNeverMeansTheWorkingFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as a user of a known home folder";
  Sandbox box;
  write_file(box.dir / "victim/file", "mine");
  const fs::path planted = box.work / "Library/Application Support/Quorvane/history/20260101-000000.000000.json";
  write_file(planted, journal({{"../victim/file", "stolen"}}));
  for (const fs::path& p : {box.dir.path, box.work, box.dir / "victim"}) fs::permissions(p, fs::perms::all);
  write_file(box.work / "a.txt", "a");
  fs::permissions(box.work / "a.txt", fs::perms::all);

  const uid_t nobody = 65534, nameless = 54321;  // home /nonexistent; no entry at all
  struct Row {
    uid_t uid;
    std::vector<std::string> args;
    int status;
    std::string out, err;
  } rows[] = {
      {nobody, {"undo"}, 1, "", "nothing to undo\n"},
      {nameless, {"undo"}, 1, "", "no home folder: HOME is not an absolute path and the password database names "
                                  "none, so history, presets and models are not used\n"},
      {nameless, {"--json", kUpper, "--apply", "a.txt"}, 1, "a.txt -> A.txt\n",
       "no home folder: HOME is not an absolute path and the password database names none, so history, presets "
       "and models are not used\n"},
      {nameless, {"--preset", "mine", "a.txt"}, 1, "",
       "no home folder: HOME is not an absolute path and the password database names none, so history, presets "
       "and models are not used\n"},
  };
  const SharedCopy vorl;
  for (const auto& row : rows) {
    auto r = run_as(row.uid, row.args, box.work, vorl.binary);
    EXPECT_EQ(r.status, row.status) << row.args[0];
    EXPECT_EQ(r.out, row.out) << row.args[0];
    EXPECT_EQ(r.err, row.err) << row.args[0];
  }
  EXPECT_EQ(read_file(box.dir / "victim/file"), "mine");
  EXPECT_FALSE(fs::exists(box.work / "stolen"));
  EXPECT_TRUE(fs::exists(planted));
  EXPECT_EQ(read_file(box.work / "a.txt"), "a");
}

// Undo carries out only a journal that nobody else could have written.
TEST(HostileCli, UndoRefusesAHistoryOthersCanWrite) {
  Sandbox box;
  write_file(box.work / "a.txt", "a");
  const fs::path history = history_of(box.home);
  write_file(fs::path(history) / "20260101-000000.000000.json", journal({{"a.txt", "gone.txt"}}));
  fs::permissions(history, fs::perms::others_write, fs::perm_options::add);
  auto r = box.run({"undo"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, history.string() + " can be changed by other users, so it is not trusted; make it yours alone (chown, chmod go-w)\n");
  EXPECT_EQ(tree(box.work), (std::vector<std::string>{"a.txt"}));

  fs::permissions(history, fs::perms::others_write, fs::perm_options::remove);
  const fs::path library = box.home / "Library";
  fs::permissions(library, fs::perms::others_write, fs::perm_options::add);
  r = box.run({"undo"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, library.string() + " can be changed by other users, so it is not trusted; make it yours alone (chown, chmod go-w)\n");
  fs::permissions(library, fs::perms::others_write, fs::perm_options::remove);

  fs::permissions(fs::path(history) / "20260101-000000.000000.json", fs::perms::others_write, fs::perm_options::add);
  r = box.run({"undo"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("20260101-000000.000000.json can be changed by other users"), std::string::npos) << r.err;
  EXPECT_EQ(tree(box.work), (std::vector<std::string>{"a.txt"}));
}

// A link planted among the files of a batch with a Times step: the link's own dates change, never
// those of the file it points to, on apply and on undo.
TEST(HostileCli, DatesOfAPlantedLinkNeverReachItsTarget) {
  Sandbox box;
  write_file(box.dir / "outside/secret", "secret");
  set_mtime(box.dir / "outside/secret", 1'400'000'000);
  fs::create_symlink(box.dir / "outside/secret", box.work / "photo.jpg");

  auto r = box.run({"--json", R"([{"type": "times", "created": "Keep", "modified": "Now"}])", "--skip-errors",
                    "--apply", "photo.jpg"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "photo.jpg -> photo.jpg");
  EXPECT_EQ(mtime(box.dir / "outside/secret"), 1'400'000'000);
  EXPECT_GT(mtime(box.work / "photo.jpg", false), 1'400'000'000);

  // Undo restores dates where the journal says: on the link, not through it.
  const fs::path history = history_of(box.home);
  fs::remove_all(history);
  write_file(history / "20260101-000000.000000.json", journal({}, "photo.jpg"));
  r = box.run({"undo"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(mtime(box.dir / "outside/secret"), 1'400'000'000);
  EXPECT_EQ(mtime(box.work / "photo.jpg", false), 1'500'000'000);
  EXPECT_EQ(read_file(box.dir / "outside/secret"), "secret");
  EXPECT_TRUE(fs::is_symlink(box.work / "photo.jpg"));
}
