// The name pipeline: a step list prepared once per run (patterns compiled, tables parsed), then run
// over one file's stem and extension. Ctx is the per-file context steps may consult.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/regex.h"
#include "base/time.h"
#include "lib/split_path.h"
#include "lib/step.h"

namespace vorl {

namespace fs = std::filesystem;

struct FileTimes {
  Instant created, modified;
  bool operator==(const FileTimes&) const = default;
};

enum class IsFolder : bool { No, Yes };

struct Ctx {
  Ctx(fs::path p, size_t index = 0, size_t folder_index = 0)
      : index(index), folder_index(folder_index), built(std::move(p)) {}
  // A file of the preview, which outlives the Ctx: its whole path is built only if a step asks.
  Ctx(const SplitPath* file, size_t index, size_t folder_index)
      : index(index), folder_index(folder_index), file(file) {}
  size_t index = 0;
  size_t folder_index = 0;
  std::optional<FileTimes> cell = {};
  std::optional<IsFolder> folder = {};  // when the caller knows it (from a listing); else asked of the disk
  bool regular_file = false;            // a listing showed a regular file, not a link
  const fs::path& path();
  // The same as text, for what takes a path as text: a path object takes itself apart when made.
  const std::string& path_text();
  std::string name_text();  // paths::file_name_text of the path
  // The file's (created, modified), read once; what cannot be read is the current time.
  FileTimes times();

 private:
  const SplitPath* file = nullptr;
  std::optional<fs::path> built;
  std::optional<std::string> built_text;
};

// What a step needs that does not depend on the file: built once per run, shared by all threads.
struct Prepared {
  std::optional<Regex> re;                              // the step's one compiled pattern
  std::vector<std::pair<Regex, std::string>> keep;      // Case: whole-word pattern and written form
  std::unordered_map<std::string, std::string> table;   // Translate: key -> value
};

struct Pipeline {
  std::vector<Step> steps;
  std::vector<Prepared> prepared;  // one per step
};

Pipeline prepare(std::vector<Step> steps);

// (stem, ext) of a path's name; folders are all stem.
std::pair<std::string, std::string> split(const fs::path& p, IsFolder folder);
std::pair<std::string, std::string> split_name(std::string name, IsFolder folder);  // of a name as text
std::string new_name(const Pipeline& pipeline, Ctx& ctx);
void apply(const Step& step, const Prepared& prepared, std::string& stem, std::string& ext, Ctx& ctx);
std::string insert(std::string_view stem, std::string_view text, std::string_view sep, Pos pos);
std::string wildcard_regex(std::string_view find, bool ignore_accents);

}  // namespace vorl
