/*
 * Gives tests throwaway folders, a temporary time zone, ways to read a folder tree back, and runs
 * of a separate program with its exit status and output. A run builds its own environment and
 * argument arrays, sends both output streams to files in a TempDir, waits for the process to end
 * and only then reads them. The environment, time zone and core mask changed here belong to the
 * whole process, so the changes are undone afterwards.
 */
#include "testing.h"

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <algorithm>
#include <stdexcept>

extern char** environ;

namespace vorl::testing {

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "vorl-test-XXXXXX").string();
  // mkdtemp replaces the X's inside tmpl itself, so path can only be taken after it.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path = tmpl;
}

TempDir::~TempDir() {
  // With an error code, a failed removal is ignored instead of throwing from the destructor.
  std::error_code ec;
  fs::remove_all(path, ec);
}

Sandbox::Sandbox() {
  fs::create_directories(home);
  fs::create_directories(work);
}

ScopedTz::ScopedTz(const char* tz) {
  // The value is copied because setenv may invalidate the pointer getenv returned. had_ tells an
  // unset TZ from an empty one, so each is restored as it was.
  if (const char* old = std::getenv("TZ")) had_ = true, old_ = old;
  setenv("TZ", tz, 1);
  tzset();
}

ScopedTz::~ScopedTz() {
  if (had_) setenv("TZ", old_.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

void write_file(const fs::path& p, std::string_view bytes) {
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::vector<std::string> tree(const fs::path& root) {
  std::vector<std::string> out;
  for (auto& e : fs::recursive_directory_iterator(root)) {
    std::string rel = fs::relative(e.path(), root).string();
    // A link to a folder gets no slash, and the iterator does not descend into it.
    if (e.is_directory() && !e.is_symlink()) rel += "/";
    out.push_back(rel);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> out;
  // Cuts root and one slash off each path: for root "/tmp/a", skip is 7 and "/tmp/a/b/c" becomes
  // "b/c". A root ending in a slash would lose a character too many.
  const size_t skip = root.native().size() + 1;
  for (auto& e : fs::recursive_directory_iterator(root)) {
    std::string rel = e.path().native().substr(skip);
    if (e.is_directory()) out[rel + "/"] = "";
    else out[rel] = read_file(e.path());
  }
  return out;
}

Run run_vorl(const std::vector<std::string>& args, const fs::path& cwd, const fs::path& home,
             const std::map<std::string, std::string>& env, const std::string& tz, const fs::path& binary) {
  const std::string exe = binary.empty() ? std::string(VORL_BINARY) : binary.string();
  // Output goes to temporary files so that large outputs cannot dead-lock on pipes.
  TempDir io;
  std::string out_path = (io.path / "out").string(), err_path = (io.path / "err").string();
  std::vector<std::string> envs;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    // The caller's HOME is dropped even when home is empty, which is how it ends up unset.
    if (kv.rfind("HOME=", 0) == 0 || kv.rfind("TZ=", 0) == 0) continue;
    auto eq = kv.find('=');
    // Inherited variables that env replaces are left out, so no name appears twice with different
    // values.
    if (eq != std::string::npos && env.count(kv.substr(0, eq))) continue;
    envs.push_back(kv);
  }
  if (!home.empty()) envs.push_back("HOME=" + home.string());
  envs.push_back("TZ=" + tz);
  for (auto& [k, v] : env) envs.push_back(k + "=" + v);

  std::vector<char*> argv{const_cast<char*>(exe.c_str())};
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // These pointers borrow from envs, which must not grow or change from here until the spawn.
  std::vector<char*> envp;
  for (auto& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid;
  Run r;
  if (posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) {
    posix_spawn_file_actions_destroy(&fa);
    throw std::runtime_error("cannot start vorl");
  }
  posix_spawn_file_actions_destroy(&fa);
  int st = 0;
  waitpid(pid, &st, 0);
  // A process ended by a signal reports 128 plus its number, as shells do: signal 9 gives 137.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  r.out = read_file(out_path);
  r.err = read_file(err_path);
  return r;
}

int usable_cores() {
  cpu_set_t all;
  return ::sched_getaffinity(0, sizeof all, &all) == 0 ? CPU_COUNT(&all) : 1;
}

Run run_on_one_core(const Sandbox& box, const std::vector<std::string>& args) {
  cpu_set_t all, one;
  if (::sched_getaffinity(0, sizeof all, &all) != 0) throw std::runtime_error("no affinity to be had");
  CPU_ZERO(&one);
  // Takes the lowest core in the current mask, not simply core 0, which may be barred: from cores
  // 2, 3 and 5 it keeps 2.
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &all)) {
      CPU_SET(c, &one);
      break;
    }
  if (::sched_setaffinity(0, sizeof one, &one) != 0) throw std::runtime_error("cannot hold the tests to one core");
  Run r = box.run(args);
  ::sched_setaffinity(0, sizeof all, &all);
  return r;
}

}  // namespace vorl::testing
