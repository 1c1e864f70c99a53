// The word a mistyped one most likely meant, for "did you mean …?" hints.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vorl {

// The choice closest to `word` by edit distance (a swap of two neighbours counts as one edit),
// when it is close enough to be a slip: at most one edit in four letters, and at least one;
// words shorter than four letters get no guess.
std::optional<std::string_view> nearest(std::string_view word, std::span<const std::string_view> choices);

// The choices joined by ", ", for messages that list what is allowed.
std::string listed(std::span<const std::string_view> choices);

}  // namespace vorl
