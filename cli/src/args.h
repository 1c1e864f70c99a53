// Reading the command line into run settings. Options take effect as they are read (a steps file
// is read and parsed at once), so reading stops at the first failure, as a message or a usage error.
#pragma once
#include <filesystem>
#include <optional>
#include <expected>
#include <string_view>
#include <string>
#include <variant>
#include <vector>

#include "lib/filter.h"
#include "lib/step.h"

namespace vorl::cli {

enum class Format { Text, Json };

struct RunSettings {
  std::vector<std::filesystem::path> files;
  std::optional<std::vector<Step>> steps;
  SortBy sort = SortBy::Name;
  bool reverse = false;
  std::optional<Filter> filter;
  std::optional<std::string> csv;
  std::optional<std::filesystem::path> out;
  bool recursive = false, hidden = false, copy = false, auto_fix = false, skip_errors = false, apply = false;
  // Beyond the batch: folders themselves as the files, companions along, the plan in an editor,
  // and output for scripts.
  bool folders = false, sidecars = false, edit = false;
  Format format = Format::Text;
  std::string undo_id;  // --undo ID
};

// History: the applied batches listed; UndoBatch: --undo ID.
enum class Mode { Help, Version, Undo, List, Rename, History, UndoBatch };

struct Command {
  Mode mode = Mode::Rename;
  RunSettings settings;
};

struct Failure {
  std::string message;  // empty: print the usage text
};

// Every word the reader knows, and whether it takes the next argument as its value. The reader and
// the hint for a mistyped option both go by this one list.
struct OptionWord {
  std::string_view name;
  bool takes_value = false;
};
inline constexpr OptionWord kOptions[] = {
    {"-h"},           {"--help"},      {"--version"},     {"undo"},        {"list"},
    {"-r"},           {"--recurse"},   {"--hidden"},      {"--copy"},      {"--auto-fix"},
    {"--skip-errors"}, {"--apply"},    {"--out", true},   {"--csv", true}, {"--preset", true},
    {"--recipe", true}, {"--steps", true}, {"--json", true}, {"--filter", true}, {"--regex", true},
    {"--folders"},    {"--sidecars"},  {"--edit"},        {"--history"},   {"--undo", true},
    {"--format", true},
};

// A word that begins with "-", is no option and names no existing path ends the run: it is far
// more often a mistyped option than a file. Reading stops at "-h" before this is checked.
std::expected<Command, Failure> read_args(int argc, char** argv);

extern const char* const kUsage;

}  // namespace vorl::cli
