// What a reader found for several tokens at once, on one line: for tests that check a file's
// fields together.
#pragma once
#include <initializer_list>
#include <string>

#include "meta/format.h"
#include "meta/value.h"

namespace vorl::testing {

// The tokens' values in order, one blank apart: numbers as shortest() writes them, dates in
// `date_format`, "-" for a token the map lacks.
inline std::string fields_line(const meta::Map& m, std::initializer_list<const char*> tokens, const char* date_format) {
  std::string out;
  for (const char* token : tokens) {
    const meta::Val* v = m.find(token);
    if (!out.empty()) out += ' ';
    if (!v) out += '-';
    else if (auto* n = std::get_if<double>(&v->v)) out += meta::shortest(*n);
    else out += meta::format_value(token, date_format, *v).value_or("?");
  }
  return out;
}

}  // namespace vorl::testing
