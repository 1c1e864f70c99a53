// End-to-end runs of what vorl offers as a Linux command: --version, FILES from standard input,
// the line for a plugin that cannot be loaded, progress and colour on a terminal (and their
// absence elsewhere), and the completions.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "media.h"
#include "testing.h"

using namespace vorl::testing;
namespace fs = std::filesystem;

namespace {

// Where a standard stream of the child goes: a file read back afterwards, or a pseudo-terminal.
enum class To { File, Terminal };

struct Io {
  std::string in;           // written to standard input, then closed
  int in_delay_ms = 0;      // after this long, to make the run last
  To out = To::File, err = To::File;
  bool owns_terminal = false;  // the terminal is the run's controlling one, as /dev/tty at a shell
  std::map<std::string, std::string> env;
  std::string program = VORL_BINARY;
};

// Returns once the process is blocked reading its standard input (or after 60 s, or once it is gone).
void waiting_for_input(pid_t pid) {
  const std::string blocked = std::to_string(SYS_read) + " 0x0 ";
  const fs::path syscall = "/proc/" + std::to_string(pid) + "/syscall";
  for (int i = 0; i < 6000; ++i) {
    std::ifstream f(syscall);
    std::string line;
    if (!f || (std::getline(f, line) && line.starts_with(blocked))) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Runs a program with HOME=home and TZ=Europe/Berlin in cwd. A stream sent to the terminal is
// returned as the bytes the terminal received (raw mode: nothing is translated); when both go
// there, both land in `out`.
Run spawn(const std::vector<std::string>& args, const fs::path& cwd, const fs::path& home, const Io& io) {
  TempDir tmp;
  const fs::path out_file = tmp / "out", err_file = tmp / "err";
  int tty = -1, term = -1;
  if (io.out == To::Terminal || io.err == To::Terminal) {
    tty = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (tty < 0 || ::grantpt(tty) != 0 || ::unlockpt(tty) != 0) throw std::runtime_error("no pseudo-terminal");
    term = ::open(::ptsname(tty), O_RDWR | O_NOCTTY);
    termios t{};
    ::tcgetattr(term, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(term, TCSANOW, &t);
  }
  int in[2];
  if (::pipe(in) != 0) throw std::runtime_error("no pipe");

  std::map<std::string, std::string> vars{{"HOME", home.string()}, {"TZ", "Europe/Berlin"}, {"PATH", "/usr/bin:/bin"}};
  for (const auto& [k, v] : io.env) vars[k] = v;
  std::vector<std::string> env;
  for (const auto& [k, v] : vars) env.push_back(k + "=" + v);
  std::vector<char*> argv{const_cast<char*>(io.program.c_str())}, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid == 0) {
    auto to = [&](To where, const fs::path& file, int fd) {
      int f = where == To::Terminal ? term : ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(f, fd);
    };
    if (io.owns_terminal && term >= 0 && (::setsid() < 0 || ::ioctl(term, TIOCSCTTY, 0) != 0)) ::_exit(126);
    ::dup2(in[0], 0);
    to(io.out, out_file, 1);
    to(io.err, err_file, 2);
    ::close(in[0]);
    ::close(in[1]);
    if (tty >= 0) ::close(tty);
    if (::chdir(cwd.c_str()) == 0) ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in[0]);
  if (term >= 0) ::close(term);
  std::thread feed([&] {
    // The delay counts from when the child waits on its input, not from the fork: a slow start
    // (a loaded machine, a sanitizer build) must not eat into it.
    if (io.in_delay_ms > 0) waiting_for_input(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(io.in_delay_ms));
    for (size_t done = 0; done < io.in.size();) {
      ssize_t n = ::write(in[1], io.in.data() + done, io.in.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::close(in[1]);
  });
  std::string screen;
  if (tty >= 0) {
    char buf[4096];
    for (ssize_t n; (n = ::read(tty, buf, sizeof buf)) > 0;) screen.append(buf, static_cast<size_t>(n));
    ::close(tty);  // read ends with EIO once the child and its terminal are gone
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  feed.join();
  Run r;
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  r.out = io.out == To::Terminal ? screen : read_file(out_file);
  r.err = io.err == To::Terminal ? (io.out == To::Terminal ? "" : screen) : read_file(err_file);
  return r;
}

struct Env : Sandbox {
  fs::path history = home / "Library/Application Support/Quorvane/history";
  size_t journals() const {  // the files beside them (.ids, .pending) are not journals
    if (!fs::exists(history)) return 0;
    auto names = tree(history);
    return static_cast<size_t>(std::ranges::count_if(names, [](const std::string& n) { return n.ends_with(".json"); }));
  }
  Run run(const std::vector<std::string>& args, const Io& io = {}) const { return spawn(args, work, home, io); }
};

const std::string kSame = R"([{"type": "set_name", "text": "same"}])";

}  // namespace

TEST(Linux, Version) {
  Env e;
  auto r = e.run({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "vorl " VORL_VERSION "\n");
  EXPECT_EQ(r.err, "");
}

// The libraries vorl needs come from its own folder and the system's, never from the folder it is
// run in: files there named like them are not loaded (they would end the run before main).
TEST(Linux, LibrariesNeverComeFromTheWorkingFolder) {
  Env e;
  for (const char* lib : {"libc.so.6", "libstdc++.so.6", "libfmt.so.9", "libtbb.so.12", "libvorl_core.so"})
    write_file(e.work / lib, "not a library");
  auto r = e.run({"--version"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "vorl " VORL_VERSION "\n");
}

// A whole `find` result as one batch: numbering runs through, one journal, undo takes all back.
TEST(Linux, FilesFromStandardInput) {
  struct Case {
    const char* what;
    std::string list;
  };
  const Case cases[] = {
      {"lines", "./a b.txt\n\nsub/c.txt\n"},
      {"NUL-separated, a line feed in a name", std::string("./a b.txt\0sub/c.txt\0sub/new\nline.txt\0", 38)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Env e;
    write_file(e.work / "a b.txt", "A");
    write_file(e.work / "sub/c.txt", "C");
    write_file(e.work / "sub/new\nline.txt", "N");
    write_file(e.work / "left alone.txt", "L");
    // A line feed may not stay in a new name (it is Illegal there), so the steps turn it into a blank.
    const std::string number = R"([{"type": "number", "start": 1, "step": 1, "pad": 2, "pos": "Prefix", "sep": " "},
                                   {"type": "replace", "find": "\n", "with": " ", "case_sensitive": true}])";
    auto r = e.run({"--json", number, "-", "--apply"}, {.in = c.list});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const bool nul = c.list.find('\0') != std::string::npos;
    EXPECT_EQ(r.out, nul ? "./a b.txt -> 01 a b.txt\nsub/c.txt -> 02 c.txt\nsub/new\\nline.txt -> 03 new line.txt\nrenamed 3\n"
                         : "./a b.txt -> 01 a b.txt\nsub/c.txt -> 02 c.txt\nrenamed 2\n");
    EXPECT_EQ(e.journals(), 1u);
    EXPECT_EQ(read_file(e.work / "01 a b.txt"), "A");
    EXPECT_EQ(read_file(e.work / "sub/02 c.txt"), "C");
    EXPECT_EQ(read_file(e.work / "left alone.txt"), "L");
    EXPECT_EQ(read_file(e.work / (nul ? "sub/03 new line.txt" : "sub/new\nline.txt")), "N");
    ASSERT_EQ(e.run({"undo"}).out, "undone\n");
    EXPECT_EQ(tree(e.work), (std::vector<std::string>{"a b.txt", "left alone.txt", "sub/", "sub/c.txt", "sub/new\nline.txt"}));
  }
}

TEST(Linux, StandardInputBesideOtherFiles) {
  Env e;
  write_file(e.work / "a.txt", "a");
  write_file(e.work / "b.txt", "b");
  // Read once: a second "-" adds nothing; an empty list is an empty batch, not an error.
  auto r = e.run({"--json", "[]", "a.txt", "-", "-"}, {.in = "b.txt\n"});
  EXPECT_EQ(r.out, "a.txt -> a.txt\nb.txt -> b.txt\n");
  r = e.run({"--json", "[]", "-"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");

  // A listed path that names nothing: the failed batch names it, and --skip-errors renames the rest.
  const std::string upper = R"([{"type": "case", "mode": "Upper"}])";
  r = e.run({"--json", upper, "-", "--apply"}, {.in = "a.txt\nnope.txt\n"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "No such file or directory (os error 2)\nvorl: not found: nope.txt\n"
                   "vorl: correct the list, or add --skip-errors to rename the rest\n");
  EXPECT_EQ(tree(e.work), (std::vector<std::string>{"a.txt", "b.txt"}));
  r = e.run({"--json", upper, "-", "--apply", "--skip-errors"}, {.in = "a.txt\nnope.txt\n"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(tree(e.work), (std::vector<std::string>{"A.txt", "b.txt"}));
}

// A copy of vorl whose core comes from a folder of our own (LD_LIBRARY_PATH wins over RUNPATH),
// holding only the plugins we put there.
TEST(Linux, PluginThatCannotBeLoadedIsReportedOnce) {
  Env e;
  TempDir lib;
  const fs::path bin = fs::path(VORL_BINARY).parent_path();
  for (const char* f : {"vorl", "libvorl_core.so", "libvorl_exif.so", "libvorl_parallel.so"}) fs::copy_file(bin / f, lib / f);
  fs::copy(VORL_SOURCE_DIR "/tests/fixtures/content/receipt.png", e.work / "scan1.png");
  fs::copy(VORL_SOURCE_DIR "/tests/fixtures/content/receipt.png", e.work / "scan2.png");
  Io io{.env = {{"LD_LIBRARY_PATH", lib.path.string()}}, .program = (lib / "vorl").string()};

  auto r = e.run({"--recipe", "33", "scan1.png", "scan2.png"}, io);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
  EXPECT_TRUE(r.err.starts_with("plugin vision not loaded: ")) << r.err;
  EXPECT_NE(r.err.find("libvorl_vision.so"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\nvorl: install the vorl-content package"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 3) << r.err;  // and the two Empty names

  // Code that others could have replaced is not run.
  fs::permissions(lib / "libvorl_exif.so", fs::perms::group_write, fs::perm_options::add);
  write_file(e.work / "a.jpg", "not really");
  r = e.run({"--json", R"([{"type": "set_name", "text": "{model}x"}])", "a.jpg"}, io);
  EXPECT_EQ(r.out, "a.jpg -> x.jpg\n");
  EXPECT_EQ(r.err, "plugin exif not loaded: " + (lib / "libvorl_exif.so").string() + " can be written by others\n");
}

// What a run loads beyond the core and the C++ runtime: nothing for the version or a preview of
// plain names; only the library a run needs (PCRE2 for patterns, ICU for text beyond ASCII).
TEST(Linux, RunsLoadOnlyTheLibrariesTheyNeed) {
  Env e;
  write_file(e.work / "a.txt", "A");
  write_file(e.work / "\u00c9t\u00e9.txt", "E");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> loaded;  // names up to ".so", in the order they are loaded
  };
  const Case cases[] = {
      {{"--version"}, {}},
      {{"--recipe", "12", "a.txt"}, {}},
      {{"--recipe", "3", "a.txt"}, {"libpcre2-8"}},
      {{"--recipe", "12", "\u00c9t\u00e9.txt"}, {"libicudata", "libicuuc"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    auto r = e.run(c.args, {.env = {{"LD_DEBUG", "libs"}}});
    EXPECT_EQ(r.status, 0);
    // The loader names each object as it initialises it: the core, then whatever is opened later.
    std::vector<std::string> after_core;
    bool core = false;
    for (size_t at = r.err.find("calling init: "); at != std::string::npos; at = r.err.find("calling init: ", at + 1)) {
      const size_t from = at + 14, end = r.err.find('\n', from);
      const std::string name = fs::path(r.err.substr(from, end - from)).filename().string();
      if (core) after_core.push_back(name.substr(0, name.find(".so")));
      core = core || name == "libvorl_core.so";
    }
    EXPECT_TRUE(core) << r.err;
    EXPECT_EQ(after_core, c.loaded) << r.err;
  }
}

// The libraries opened on first use are reported in one list, each once, with what the run did
// without them; the run goes on.
TEST(Linux, LibrariesThatCannotBeLoadedAreReportedOnce) {
  Env e;
  TempDir lib;
  for (const char* f : {"libpcre2-8.so.0", "libplist-2.0.so.3"}) write_file(lib / f, "not a library");
  write_file(e.work / "a.txt", "A");
  write_file(e.work / "b.txt", "B");
  for (const char* f : {"a.txt", "b.txt"})
    ASSERT_EQ(::setxattr((e.work / f).c_str(), "user.com.apple.metadata:_kMDItemUserTags", "bplist00", 8, 0), 0);
  const std::string steps = R"([{"type": "regex", "pattern": "a", "with": "c"}, {"type": "add", "text": "{tags}x", "pos": "Suffix"}])";

  auto r = e.run({"--json", steps, "a.txt", "b.txt"}, {.env = {{"LD_LIBRARY_PATH", lib.path.string()}}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "a.txt -> ax.txt\nb.txt -> bx.txt\n");
  // The loader's own words come between the file and what the run did without it.
  const size_t end = r.err.find('\n');
  ASSERT_NE(end, std::string::npos) << r.err;
  const std::string first = r.err.substr(0, end + 1), second = r.err.substr(end + 1);
  EXPECT_TRUE(first.starts_with("PCRE2 not loaded: " + (lib / "libpcre2-8.so.0").string() + ": ")) << r.err;
  EXPECT_TRUE(first.ends_with("; patterns matched nothing\n")) << r.err;
  EXPECT_TRUE(second.starts_with("libplist not loaded: " + (lib / "libplist-2.0.so.3").string() + ": ")) << r.err;
  EXPECT_TRUE(second.ends_with("; Finder tags were not read\n")) << r.err;
  EXPECT_EQ(std::count(second.begin(), second.end(), '\n'), 1) << r.err;
}

// A batch too large for one thread is spread over the cores by a plugin; without it the batch is
// done on one thread, every item as it would have been.
TEST(Linux, BatchWithoutTheParallelPluginRunsOnOneThread) {
  Env e;
  TempDir lib;
  const fs::path bin = fs::path(VORL_BINARY).parent_path();
  for (const char* f : {"vorl", "libvorl_core.so"}) fs::copy_file(bin / f, lib / f);
  // Large enough, with steps slow enough (the regular expressions change nothing), that even a fast
  // machine spends well over 30 ms on it: only such a batch is spread over the cores.
  const int n = 50000;
  for (int i = 0; i < n; ++i) write_file(e.work / ("f" + std::to_string(i % (n / 2)) + (i < n / 2 ? ".txt" : ".TXT")), "");
  const std::vector<std::string> args = {
      "--json",
      R"js([{"type": "regex", "pattern": "(f)", "with": "f"}, {"type": "regex", "pattern": "t(x)t", "with": "txt"},
            {"type": "regex", "pattern": "T(X)T", "with": "TXT"}, {"type": "regex", "pattern": "(\\.)", "with": "."},
            {"type": "extension", "mode": "Lower"}])js",
      "."};

  const auto all_cores = e.run(args);
  ASSERT_TRUE(all_cores.err.starts_with("vorl: 50000 file(s) have problems")) << all_cores.err;
  EXPECT_EQ(std::count(all_cores.out.begin(), all_cores.out.end(), '\n'), n);
  EXPECT_NE(all_cores.out.find("./f42.TXT -> f42.txt  [Duplicate]\n"), std::string::npos);
  const auto one = e.run(args, {.env = {{"LD_LIBRARY_PATH", lib.path.string()}}, .program = (lib / "vorl").string()});
  EXPECT_EQ(one.status, 0);
  EXPECT_EQ(one.out, all_cores.out);
  EXPECT_TRUE(one.err.starts_with("plugin parallel not loaded: ")) << one.err;
}

// Plain MP3 tags are read without TagLib: named right where its plugin is missing. A tag only
// TagLib reads (unsynchronised) asks for the plugin, and the run says it is missing.
TEST(Linux, PlainMp3TagsNeedNoPlugin) {
  Env e;
  TempDir lib;
  const fs::path bin = fs::path(VORL_BINARY).parent_path();
  // The parallel plugin too: a slow run (under a sanitizer) may outlast the time a batch stays on
  // one thread, and must not report that plugin missing.
  for (const char* f : {"vorl", "libvorl_core.so", "libvorl_parallel.so"}) fs::copy_file(bin / f, lib / f);
  const std::string tagged = media::mp3({{"TPE1", "Nova Lane"}, {"TIT2", "Night Drive"}});
  write_file(e.work / "a.mp3", tagged);
  std::string unsynchronised = tagged;
  unsynchronised[5] = '\x80';
  write_file(e.work / "b.mp3", unsynchronised);
  Io io{.env = {{"LD_LIBRARY_PATH", lib.path.string()}}, .program = (lib / "vorl").string()};

  auto r = e.run({"--recipe", "25", "a.mp3"}, io);
  EXPECT_EQ(r.out, "a.mp3 -> Nova Lane - Night Drive.mp3\n");
  EXPECT_EQ(r.err, "");
  r = e.run({"--recipe", "25", "a.mp3", "b.mp3"}, io);
  EXPECT_EQ(r.out, "a.mp3 -> Nova Lane - Night Drive.mp3\nb.mp3 -> .mp3  [Empty]\n");
  EXPECT_TRUE(r.err.starts_with("plugin audio not loaded: ")) << r.err;
}

// Whether this machine gives out pseudo-terminals (a container may have no /dev/pts).
bool have_terminal() {
  const int tty = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (tty < 0) return false;
  const int term = ::grantpt(tty) == 0 && ::unlockpt(tty) == 0 ? ::open(::ptsname(tty), O_RDWR | O_NOCTTY) : -1;
  if (term >= 0) ::close(term);
  ::close(tty);
  return term >= 0;
}

TEST(Linux, ProgressAndColourOnATerminal) {
  if (!have_terminal()) GTEST_SKIP() << "no pseudo-terminal on this machine";
  Env e;
  write_file(e.work / "a.txt", "a");
  write_file(e.work / "b.txt", "b");
  const std::string plain = "a.txt -> same.txt  [Duplicate]\nb.txt -> same.txt  [Duplicate]\n";
  const std::string coloured = "a.txt \x1b[36m->\x1b[0m same.txt  \x1b[1;31m[Duplicate]\x1b[0m\n"
                               "b.txt \x1b[36m->\x1b[0m same.txt  \x1b[1;31m[Duplicate]\x1b[0m\n";
  const std::string hint = "vorl: 2 file(s) have problems: --auto-fix numbers duplicate names; --skip-errors leaves "
                           "them as they are and renames the rest\n";
  // The list arrives after 1.5 s, so the run lasts long enough to show its progress.
  const Io slow{.in = "a.txt\nb.txt\n", .in_delay_ms = 1500};

  Io both = slow;
  both.out = both.err = To::Terminal;
  auto r = e.run({"--json", kSame, "-"}, both);
  EXPECT_EQ(r.status, 0);
  ASSERT_TRUE(r.out.starts_with("\rfiles listed 0\x1b[K")) << r.out;
  ASSERT_TRUE(r.out.ends_with("\r\x1b[K" + coloured + hint)) << r.out;  // the line is gone before the preview

  Io no_colour = both;
  no_colour.env = {{"NO_COLOR", "1"}};
  r = e.run({"--json", kSame, "-"}, no_colour);
  EXPECT_TRUE(r.out.ends_with("\r\x1b[K" + plain + hint)) << r.out;
  // A dumb terminal gets neither colour nor a line updated in place.
  Io dumb = both;
  dumb.env = {{"TERM", "dumb"}};
  EXPECT_EQ(e.run({"--json", kSame, "-"}, dumb).out, plain + hint);

  // Not a terminal: exactly the bytes of today, whatever the other stream is.
  Io err_tty = slow;
  err_tty.err = To::Terminal;
  r = e.run({"--json", kSame, "-"}, err_tty);
  EXPECT_EQ(r.out, plain);
  EXPECT_NE(r.err.find("files listed 0"), std::string::npos);
  r = e.run({"--json", kSame, "-"}, slow);
  EXPECT_EQ(r.out, plain);
  EXPECT_EQ(r.err, hint);
  Io out_tty{.in = "a.txt\nb.txt\n", .out = To::Terminal};
  r = e.run({"--json", kSame, "-"}, out_tty);
  EXPECT_EQ(r.out, coloured);
  // NO_COLOR asks for none only when it is not empty; a dumb terminal shows none.
  for (auto [var, value, out] : {std::tuple{"NO_COLOR", "", coloured}, {"TERM", "dumb", plain}}) {
    Io io = out_tty;
    io.env = {{var, value}};
    EXPECT_EQ(e.run({"--json", kSame, "-"}, io).out, out) << var;
  }
}

// vorl --edit FILES | less: the editor must get the terminal, not the pipe.
TEST(Linux, EditorGetsTheTerminalWhenTheOutputIsAPipe) {
  Env e;
  write_file(e.work / "a.txt", "a");
  const fs::path editor = e.dir / "editor.sh", seen = e.dir / "seen";
  write_file(editor, "#!/bin/sh\n[ -t 0 ] && [ -t 1 ] && r=terminal || r=none; echo $r > '" + seen.string() +
                         "'\nsed -i 's/\t.*/\tb.txt/' \"$1\"\n");
  fs::permissions(editor, fs::perms::owner_all);
  Io io{.err = To::Terminal, .owns_terminal = true, .env = {{"EDITOR", editor.string()}}};
  auto r = e.run({"--edit", "a.txt"}, io);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "a.txt -> b.txt\n");
  EXPECT_EQ(read_file(seen), "terminal\n");
}

TEST(Linux, Completions) {
  if (std::system("command -v bash >/dev/null") != 0) GTEST_SKIP() << "no bash";
  Env e;
  write_file(e.home / "Library/Application Support/Quorvane/presets/Holiday photos.json", "[]");
  const std::string script = std::string(
      "source '" VORL_SOURCE_DIR "/completions/vorl.bash'\n"
      "complete() { COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); _vorl; printf '%s|' \"${COMPREPLY[@]}\"; echo; }\n"
      "compopt() { echo \"$@\" >>compopt.log; }\n"
      "complete " VORL_BINARY " --recipe ''\n"
      "complete " VORL_BINARY " --recipe 3\n"
      "complete " VORL_BINARY " --recipe 34\n"
      "complete " VORL_BINARY " --preset Ho\n"
      "complete " VORL_BINARY " --app\n");
  write_file(e.work / "t.sh", script);
  auto r = e.run({"t.sh"}, {.program = "/bin/bash"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines;
  for (size_t at = 0, nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(r.out.substr(at, nl - at));
  ASSERT_EQ(lines.size(), 5u) << r.out;
  EXPECT_EQ(read_file(e.work / "compopt.log"), "-o nosort\n-o nosort\n-o nosort\n");  // recipes stay in number order
  EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), '|'), 35);
  EXPECT_TRUE(lines[0].starts_with("0  Fix .JPG to .jpg|1  Date-prefix photos|")) << lines[0];
  EXPECT_NE(lines[0].find("|19  Last, First → First Last|"), std::string::npos) << lines[0];
  EXPECT_TRUE(lines[0].ends_with("|34  Name photos by what's in them|")) << lines[0];
  EXPECT_EQ(lines[1], "3  Clean up messy names|30  PDF title|31  Any script to Latin|32  Set modified = created|"
                      "33  Name scans from their text|34  Name photos by what's in them|");
  EXPECT_EQ(lines[2], "34|");  // one left: the number alone goes on the command line
  EXPECT_EQ(lines[3], "Holiday photos|");
  EXPECT_EQ(lines[4], "--apply|");

  // fish and zsh where they are installed: fish completes for real, zsh only parses.
  if (std::system("command -v fish >/dev/null") == 0) {
    const std::string fish = "source '" VORL_SOURCE_DIR "/completions/vorl.fish'; complete -C 'vorl --recipe 3'";
    Io io{.env = {{"PATH", fs::path(VORL_BINARY).parent_path().string() + ":/usr/bin:/bin"}}, .program = "/usr/bin/fish"};
    r = e.run({"-c", fish}, io);
    EXPECT_EQ(r.out, "3\tClean up messy names\n30\tPDF title\n31\tAny script to Latin\n32\tSet modified = created\n"
                     "33\tName scans from their text\n34\tName photos by what's in them\n") << r.err;
  }
  if (std::system("command -v zsh >/dev/null") == 0) {
    EXPECT_EQ(std::system("zsh -n '" VORL_SOURCE_DIR "/completions/_vorl'"), 0);
  }
}
