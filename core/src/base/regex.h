// Regular expressions on PCRE2 (UTF + UCP, JIT, a backtracking limit). A Regex is compiled once
// and may be used from many threads at once.
#pragma once
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorl {

struct RegexData;

enum class MatchCase { Exact, Ignore };
enum class Replacement { Literal, Expand };
enum class Matches { All, First };

class Regex {
 public:
  // Compiles; the error is the engine's message quoting the pattern.
  static std::expected<Regex, std::string> compile(std::string_view pattern, MatchCase c = MatchCase::Exact);

  // Whether the pattern matches anywhere; nothing when matching failed (limit hit).
  std::optional<bool> search(std::string_view subject) const;

  struct Span {
    size_t start = 0, end = 0;
    bool set = false;  // the group took part in the match
  };
  using Groups = std::vector<Span>;  // [0] is the whole match
  // Every non-overlapping match, left to right (at most `limit`); nothing when matching failed.
  std::optional<std::vector<Groups>> matches(std::string_view subject, size_t limit = SIZE_MAX) const;

  int group_number(std::string_view name) const;  // -1 when there is no such named group
  size_t group_count() const;

 private:
  friend std::optional<std::string> regex_replace(const Regex&, std::string_view, std::string_view,
                                                  Replacement, Matches, size_t*);
  std::shared_ptr<const RegexData> d_;
};

// Escapes every character that has a meaning in a pattern.
std::string regex_escape(std::string_view text);

// Replaces the matches (all, or only the first). Expand reads "$1", "${1}", "$name",
// "${name}" and "$$"; a group that did not take part or does not exist inserts nothing.
// Nothing when matching failed.
// `count`, when given, receives the number of matches replaced.
std::optional<std::string> regex_replace(const Regex& re, std::string_view subject,
                                         std::string_view with, Replacement mode,
                                         Matches which = Matches::All, size_t* count = nullptr);

}  // namespace vorl
