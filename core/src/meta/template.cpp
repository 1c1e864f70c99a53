#include "meta/template.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <set>

#include "meta/cache.h"
#include "meta/format.h"
#include "meta/tokens.h"

namespace vorl::meta {

namespace {

static_assert(std::ranges::is_sorted(kTokenNames));

bool is_token(std::string_view name) { return std::binary_search(kTokenNames.begin(), kTokenNames.end(), name); }

// Words in braces that look like a token but are none: each template is parsed once per thread, so
// this is met a few times per run, never per file.
std::mutex unknown_mu;
std::set<std::string> unknown;

void note_unknown(std::string_view name) {
  auto word = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; };
  if (name.empty() || name[0] < 'a' || name[0] > 'z' || !std::ranges::all_of(name, word)) return;
  std::lock_guard lock(unknown_mu);
  unknown.emplace(name);
}

// A token's text, or nothing when the map has no value for it.
std::optional<std::string> fill(const Map& m, const Part::Token& t) {
  const Val* v = m.find(t.name);
  if (!v) return std::nullopt;
  return format_value(t.name, t.format, *v);
}

}  // namespace

std::span<const std::string_view> token_names() { return kTokenNames; }

std::vector<std::string> unknown_tokens() {
  std::lock_guard lock(unknown_mu);
  std::vector<std::string> out(unknown.begin(), unknown.end());
  unknown.clear();
  return out;
}

std::vector<Part> tokens(std::string_view text) {
  std::vector<Part> out;
  size_t search = 0, literal = 0;
  for (;;) {
    size_t open = text.find('{', search);
    if (open == std::string_view::npos) break;
    size_t close = text.find('}', open + 1);
    if (close == std::string_view::npos) break;
    std::string_view inner = text.substr(open + 1, close - open - 1);
    size_t colon = inner.find(':');
    std::string_view name = inner.substr(0, colon);
    std::string_view format = colon == std::string_view::npos ? std::string_view() : inner.substr(colon + 1);
    // "${name}" belongs to a regular-expression replacement, not to us.
    const bool replacement = open > 0 && text[open - 1] == '$';
    if (!is_token(name) || replacement) {
      if (!replacement) note_unknown(name);
      search = open + 1;
      continue;
    }
    out.push_back({Part::Literal{text.substr(literal, open - literal)}});
    out.push_back({Part::Token{name, format}});
    literal = search = close + 1;
  }
  out.push_back({Part::Literal{text.substr(literal)}});
  return out;
}

std::vector<Part> scan(std::string_view tmpl) {
  std::vector<Part> out;
  auto append = [&out](std::string_view text) {
    auto parts = tokens(text);
    out.insert(out.end(), parts.begin(), parts.end());
  };
  for (;;) {
    size_t open = tmpl.find('[');
    if (open == std::string_view::npos) break;
    size_t close = tmpl.find(']', open + 1);
    if (close == std::string_view::npos) break;
    append(tmpl.substr(0, open));
    Part::Optional section;
    for (auto& p : tokens(tmpl.substr(open + 1, close - open - 1))) {
      if (auto* l = std::get_if<Part::Literal>(&p.v)) section.parts.emplace_back(*l);
      else section.parts.emplace_back(std::get<Part::Token>(p.v));
    }
    bool has_token = std::ranges::any_of(
        section.parts, [](const auto& p) { return std::holds_alternative<Part::Token>(p); });
    if (has_token) out.push_back({std::move(section)});
    else out.push_back({Part::Literal{tmpl.substr(open, close - open + 1)}});
    tmpl.remove_prefix(close + 1);
  }
  append(tmpl);
  return out;
}

namespace {

// A template parsed, with the costly parts its tokens ask for. A batch expands the same template for
// every file, so each thread keeps the last one it parsed; the parts point into its own copy.
struct Parsed {
  bool valid = false;
  std::string text;
  std::vector<Part> parts;
  bool placeholders = false;
  Costly costly = Costly::None;
  Tokens tokens;  // those it names
};

const Parsed& parsed(std::string_view tmpl) {
  thread_local Parsed last;
  if (last.valid && last.text == tmpl) return last;
  last.text.assign(tmpl);
  last.parts = scan(last.text);
  last.placeholders =
      std::ranges::any_of(last.parts, [](const Part& p) { return !std::holds_alternative<Part::Literal>(p.v); });
  last.costly = Costly::None;
  last.tokens = {};
  auto named = [](const Part::Token& t) {
    last.costly = last.costly | costly_part(t.name);
    last.tokens = last.tokens | token_named(t.name);
  };
  for (const Part& p : last.parts) {
    if (auto* t = std::get_if<Part::Token>(&p.v)) named(*t);
    if (auto* o = std::get_if<Part::Optional>(&p.v))
      for (const auto& q : o->parts)
        if (auto* t = std::get_if<Part::Token>(&q)) named(*t);
  }
  last.valid = true;
  return last;
}

}  // namespace

std::string expand(std::string_view tmpl, const std::string& path, Listed listed) {
  const Parsed& t = parsed(tmpl);
  if (!t.placeholders) return std::string(tmpl);
  // The tokens of every template expanded so far: a batch whose steps name different tokens of a
  // file would otherwise read the file again for each step after the first. Only the first file
  // (or a few, on several threads) is read again.
  // (Written only when it grows: the threads of a batch all read it.)
  static std::atomic<uint64_t> asked{0};
  Tokens tokens{asked.load(std::memory_order_relaxed)};
  if (!tokens.covers(t.tokens)) tokens = Tokens{asked.fetch_or(t.tokens.bits, std::memory_order_relaxed)} | t.tokens;
  MapPtr map = load(path, t.costly, listed, tokens);
  const std::vector<Part>& parts = t.parts;
  std::string out;
  for (const Part& part : parts) {
    if (auto* l = std::get_if<Part::Literal>(&part.v)) {
      out += l->text;
    } else if (auto* t = std::get_if<Part::Token>(&part.v)) {
      if (auto s = fill(*map, *t)) out += *s;
    } else {
      std::string section;
      bool complete = true;
      for (const auto& p : std::get<Part::Optional>(part.v).parts) {
        if (auto* l = std::get_if<Part::Literal>(&p)) {
          section += l->text;
        } else if (auto s = fill(*map, std::get<Part::Token>(p))) {
          section += *s;
        } else {
          complete = false;
          break;
        }
      }
      if (complete) out += section;
    }
  }
  return out;
}

}  // namespace vorl::meta
