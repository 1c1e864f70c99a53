// The step model: one struct per kind of step, the option types they use, and a Preset (a step
// list with an optional sort). parse_preset reads the JSON steps-file format.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/error.h"
#include "content/mode.h"

namespace vorl {

struct Pos {
  enum Kind { Prefix, Suffix, At, FromEnd } kind = Prefix;
  uint64_t n = 0;  // for At and FromEnd
};

enum class NumFormat { Decimal, Letters, Roman, Hex };
enum class Case { Lower, Upper, Title, Sentence, Ap };
struct Ext {
  enum Kind { Lower, Upper, Remove, Set, FromContent } kind = Lower;
  std::string text;  // for Set
};
enum class DateSource { Created, Modified, Today, Added, Opened, Taken };
enum class TimeSet { Keep, Created, Modified, Added, Taken, Now };
enum class SortBy { Name, Path, Kind, Size, Created, Modified, Added, NewName, Manual };

namespace step {

struct SetName { std::string text; };
struct Replace {
  std::string find, with;
  bool case_sensitive = true, first_only = false, wildcards = false, ignore_accents = false;
};
struct Add { std::string text; Pos pos; bool overwrite = false; };
struct Remove {
  uint64_t first = 0, last = 0;
  bool digits = false, symbols = false, trim = false;
  uint64_t range_start = 0, range_end = 0;
  std::string chars;
  bool accents = false, windows_safe = false, double_spaces = false;
  std::string words;
};
struct Case { vorl::Case mode = vorl::Case::Lower; std::string keep; };
struct Extension { Ext mode; };
struct Number {
  int64_t start = 1, step = 1;
  uint64_t pad = 0;
  Pos pos;
  std::string sep;
  NumFormat format = NumFormat::Decimal;
  bool per_folder = false;
  uint64_t repeat = 0, restart = 0;
  bool carry = false;  // read and kept; nothing uses it
};
struct Date { DateSource source = DateSource::Created; std::string format; Pos pos; std::string sep; };
struct Parent { uint64_t levels = 1; Pos pos; std::string sep; };
struct Move { uint64_t start = 0, len = 0; Pos pos; bool copy = false; };
struct Translate { std::string table; bool case_sensitive = false, to_latin = false; };
struct Regex { std::string pattern, with; };
struct Times { TimeSet created = TimeSet::Keep, modified = TimeSet::Keep; };
struct Content { ContentMode mode = ContentMode::Text; uint64_t words = 0; Pos pos; std::string sep; };

}  // namespace step

// The alternatives in their fixed order (the order of the JSON tags).
using Step = std::variant<step::SetName, step::Replace, step::Add, step::Remove, step::Case,
                          step::Extension, step::Number, step::Date, step::Parent, step::Move,
                          step::Translate, step::Regex, step::Times, step::Content>;

// A case-sensitive Replace with every other option off, as the recipes use it.
Step replace_step(std::string find, std::string with);

struct Preset {
  std::vector<Step> steps;
  std::optional<std::pair<SortBy, bool>> sort;  // key and descending
};

// Reads a steps file: a Preset object, or a bare list of steps. The error text is the JSON
// reader's syntax message, or "data did not match any variant of untagged enum Any".
Result<Preset> parse_preset(std::string_view bytes);

// Every step type with the names of its fields, in the order of the steps file format (for the
// documentation and its completeness check).
std::vector<std::pair<std::string, std::vector<std::string>>> step_fields();

}  // namespace vorl
