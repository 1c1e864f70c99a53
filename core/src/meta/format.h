// How one metadata value becomes text in a name: times through the date pattern language,
// durations, sizes and coordinates by their own rules, other numbers by the generic formats
// ("", ".2", "03").
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "meta/value.h"

namespace vorl::meta {

// The text of a token's value under a format; nothing when the result would be empty or the
// format cannot be applied (an unknown date pattern).
std::optional<std::string> format_value(std::string_view token, std::string_view format, const Val& v);

// The shortest decimal text that reads back as the same double, never with an exponent.
std::string shortest(double v);

}  // namespace vorl::meta
