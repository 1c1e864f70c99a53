/*
 * Lets a person change a plan's new names as text, in a loop that ends with a clean plan or an
 * error. edit_plan writes the lead files and their notes into a temporary file, waits for
 * run_editor, reads the text back and hands the names to the caller's check, whose plan supplies
 * the text and notes of the next round. One temporary file serves all rounds and is unlinked when
 * edit_plan returns. An editor status other than 0 ends the loop before the text is read.
 */
#include "editor.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <fmt/format.h>

#include "base/path.h"
#include "lib/plan_text.h"
#include "platform/fs.h"

extern char** environ;

namespace vorl::cli {

namespace {

std::string editor_command() {
  // An empty variable counts as unset: an empty VISUAL with EDITOR=nano gives nano.
  for (const char* name : {"VISUAL", "EDITOR"})
    if (const char* v = std::getenv(name); v && *v) return v;
  return "vi";
}

// The notes under each line: a selected file's problem, or its companion's.
std::vector<std::string> notes_of(const GroupedPlan& plan) {
  std::vector<std::string> notes;
  std::vector<size_t> line_of(plan.items.size());
  for (size_t i = 0; i < plan.items.size(); ++i) {
    const bool lead = plan.lead[i] == i;
    if (lead) notes.emplace_back();
    // With lead = {0, 0, 2} this gives two notes and line_of = {0, 0, 1}, so a companion's problem
    // lands on its lead's line. The lead's entry is read here, so a lead must stand before its
    // companions.
    line_of[i] = lead ? notes.size() - 1 : line_of[plan.lead[i]];
    const Item& item = plan.items[i];
    if (!item.problem) continue;
    std::string& note = notes[line_of[i]];
    if (!note.empty()) note += "; ";
    if (!lead)
      note += fmt::format("its companion {} -> {}: ", paths::shown(item.from.text()), paths::shown(item.to.name()));
    note += problem_note(*item.problem);
  }
  return notes;
}

std::vector<Item> leads_of(const GroupedPlan& plan) {
  std::vector<Item> leads;
  for (size_t i = 0; i < plan.items.size(); ++i)
    if (plan.lead[i] == i) leads.push_back(plan.items[i]);
  return leads;
}

// A file of the user's alone for the text, removed when the edit ends.
struct TextFile {
  std::string path;
  TextFile() {
    const char* tmp = std::getenv("TMPDIR");
    path = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/vorl-plan-XXXXXX.txt";
    // The 4 is the length of ".txt", which mkstemps leaves alone while it fills in the X's in path
    // itself. On failure path is emptied, and edit_plan takes the reason from errno.
    const int fd = ::mkstemps(path.data(), 4);
    if (fd < 0) path.clear();
    else ::close(fd);
  }
  ~TextFile() {
    if (!path.empty()) ::unlink(path.c_str());
  }
  // In place: an editor may hold the file open, and a new one would not be the user's alone.
  Result<void> write(std::string_view text) const {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::unexpected(os_error(errno));
    for (size_t done = 0; done < text.size();) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        // close may overwrite errno, so the write's error is kept first.
        const int e = errno;
        ::close(fd);
        return std::unexpected(os_error(e));
      }
      done += static_cast<size_t>(n);
    }
    ::close(fd);
    return {};
  }
};

}  // namespace

int run_editor(const std::filesystem::path& file, bool stdin_taken) {
  const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (tty >= 0) {
    for (int fd : {0, 1, 2}) posix_spawn_file_actions_adddup2(&fa, tty, fd);
  } else {
    if (stdin_taken) posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, 2, 1);
  }
  // The editor is given its file as "$1", so a command with arguments ("code -w") works.
  const std::string command = editor_command() + " \"$@\"";
  // The second "sh" fills $0; without it the path would land there and "$@" would be empty.
  const char* argv[] = {"sh", "-c", command.c_str(), "sh", file.c_str(), nullptr};
  // While the editor runs, the keys that stop a program are the editor's.
  struct sigaction ignore {}, old_int {}, old_quit {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGINT, &ignore, &old_int);
  ::sigaction(SIGQUIT, &ignore, &old_quit);
  pid_t pid;
  int status = -1;
  if (posix_spawn(&pid, "/bin/sh", &fa, nullptr, const_cast<char**>(argv), environ) == 0) {
    int st = 0;
    // An interrupted wait must be repeated: st would still be 0 and read as a successful exit.
    while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }
  ::sigaction(SIGINT, &old_int, nullptr);
  ::sigaction(SIGQUIT, &old_quit, nullptr);
  posix_spawn_file_actions_destroy(&fa);
  if (tty >= 0) ::close(tty);
  return status;
}

std::expected<GroupedPlan, std::string> edit_plan(const GroupedPlan& plan, const CheckNames& check, bool stdin_taken) {
  const std::vector<Item> lines = leads_of(plan);
  TextFile file;
  if (file.path.empty()) return std::unexpected(display(os_error(errno)));
  std::string text = plan_text(lines, notes_of(plan));
  for (;;) {
    if (auto r = file.write(text); !r) return std::unexpected(display(r.error()));
    if (run_editor(file.path, stdin_taken) != 0) return std::unexpected("edit cancelled; nothing changed");
    auto bytes = platform::read_file(file.path);
    if (!bytes) return std::unexpected(display(bytes.error()));
    // Each round reads against the first plan's lines, so check starts from the original items and
    // not from the previous round's result.
    ReadPlan read = read_plan_text(*bytes, lines);
    if (read.lines == 0) return std::unexpected("edit cancelled; nothing changed");
    GroupedPlan edited = check(lines, read.names);
    // Companions count here too, though only leads have lines in the text.
    const bool clean = read.unread.empty() &&
                       std::ranges::none_of(edited.items, [](const Item& i) { return i.problem.has_value(); });
    if (clean) return edited;
    text = plan_text(leads_of(edited), notes_of(edited), read.unread);
  }
}

}  // namespace vorl::cli
