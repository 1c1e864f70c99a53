// Token templates: "{artist}", "{taken:%Y}", "{track:02}", and optional sections "[{artist} - ]"
// that vanish when a token inside has no value. expand fills a template from a file's metadata;
// a template without placeholders never touches the file.
#pragma once
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "meta/cache.h"

namespace vorl::meta {

// One piece of a parsed template; the texts point into the template.
struct Part {
  struct Literal {
    std::string_view text;
  };
  struct Token {
    std::string_view name, format;  // format is empty when the placeholder has no colon
  };
  struct Optional {
    std::vector<std::variant<Literal, Token>> parts;
  };
  std::variant<Literal, Token, Optional> v;
};

std::vector<Part> scan(std::string_view tmpl);    // with optional sections
std::vector<Part> tokens(std::string_view text);  // literals and tokens only

// A template filled from the file's metadata (meta/cache.h); `listed` is what the caller knows of
// the file from its folder's listing.
std::string expand(std::string_view tmpl, const std::string& path, Listed listed = Listed::Unknown);

// Words in braces that look like tokens but are none ("{artsit}"), met since the last call, sorted:
// they stay in names as written.
std::vector<std::string> unknown_tokens();

// The 52 token names, sorted.
std::span<const std::string_view> token_names();

}  // namespace vorl::meta
