// Helpers shared by the tests: a temporary folder that removes itself, small file writers, and
// running the real vorl binary with its own HOME, working folder and a fixed TZ.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vorl::testing {

namespace fs = std::filesystem;

struct TempDir {
  fs::path path;
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  fs::path operator/(const fs::path& p) const { return path / p; }
};

void write_file(const fs::path& p, std::string_view bytes);  // creates parent folders
std::string read_file(const fs::path& p);
// Sorted relative paths of everything below root (folders end in "/").
std::vector<std::string> tree(const fs::path& root);
// Everything below root: files with their contents, folders (ending in "/") with nothing.
std::map<std::string, std::string> snapshot(const fs::path& root);

// Sets the process time zone (TZ) for its lifetime and restores the previous one.
class ScopedTz {
 public:
  explicit ScopedTz(const char* tz);
  ~ScopedTz();
  ScopedTz(const ScopedTz&) = delete;
  ScopedTz& operator=(const ScopedTz&) = delete;

 private:
  bool had_ = false;
  std::string old_;
};

struct Run {
  int status = -1;
  std::string out, err;
};

// Runs the vorl binary (or a copy of it at `binary`) in cwd with HOME=home (unset when home is
// empty), TZ=tz.
Run run_vorl(const std::vector<std::string>& args, const fs::path& cwd, const fs::path& home,
             const std::map<std::string, std::string>& env = {}, const std::string& tz = "Europe/Berlin",
             const fs::path& binary = {});

// A temporary home and working folder for end-to-end runs.
struct Sandbox {
  TempDir dir;
  fs::path home = dir / "home";
  fs::path work = dir / "work";
  Sandbox();
  Run run(const std::vector<std::string>& args) const { return run_vorl(args, work, home); }
};

// How many cores this process may use.
int usable_cores();
// box.run(args) with the process held to the first core it may use (the run inherits that), so
// that its output can be compared with a run on all of them.
Run run_on_one_core(const Sandbox& box, const std::vector<std::string>& args);

}  // namespace vorl::testing
