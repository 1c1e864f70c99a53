// Filter queries: wildcard or regular-expression name patterns plus terms on size, name and path
// length, dates and kinds. parse_filter compiles a query once; matches tests one path.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/datefmt.h"
#include "base/regex.h"

namespace vorl {

enum class Cmp { Lt, Le, Eq, Ge, Gt };

struct Term {
  enum Field { Size, Len, PathLen, Created, Modified, Kind } field;
  Cmp cmp = Cmp::Eq;
  uint64_t number = 0;             // size, len, pathlen
  CalendarDate date{};             // created, modified
  std::vector<std::string> kinds;  // kind
};

struct Filter {
  std::vector<Term> terms;
  std::optional<Regex> name;
  bool matches(const std::filesystem::path& p) const;
};

std::expected<Filter, std::string> parse_filter(std::string_view query, bool regex_mode);
std::expected<std::optional<Regex>, std::string> name_filter(std::string_view name_part, bool regex_mode);

}  // namespace vorl
