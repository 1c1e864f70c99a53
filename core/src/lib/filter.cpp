/*
 * Turns a filter query into a compiled Filter and tests paths against it. The query is scanned for
 * terms such as size>2MB; each becomes a Term, and the text left between them becomes one name
 * pattern. A malformed term or pattern ends parsing with a message for the user. Matching is a
 * conjunction: the name is tested first, then the terms in query order, and the first one that
 * does not hold rejects the path. File status is fetched only when a size or date term is reached.
 */
#include "lib/filter.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "base/nearest.h"
#include "base/path.h"
#include "base/text.h"
#include "meta/kind.h"
#include "platform/fs.h"

namespace vorl {

namespace {

template <class T>
bool compare(const T& a, Cmp cmp, const T& b) {
  switch (cmp) {
    case Cmp::Lt: return a < b;
    case Cmp::Le: return a <= b;
    case Cmp::Eq: return a == b;
    case Cmp::Ge: return a >= b;
    case Cmp::Gt: return a > b;
  }
  return false;
}

Cmp cmp_of(std::string_view op) {
  if (op == "<") return Cmp::Lt;
  if (op == "<=") return Cmp::Le;
  if (op == ">=") return Cmp::Ge;
  if (op == ">") return Cmp::Gt;
  return Cmp::Eq;  // "=" and ":"
}

// A number and a unit in powers of 1000: "500KB", "2mb", "1.5 g".
std::optional<uint64_t> parse_size(std::string_view value) {
  const std::string v = text::lower(text::trim(value));
  // Length of the leading digits and dots; min turns "not found" into the whole length, so a bare
  // number has an empty unit.
  const size_t run = std::min(v.find_first_not_of("0123456789."), v.size());
  if (run == 0) return std::nullopt;
  double number = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + run, number, std::chars_format::fixed);
  // The whole run must be one number: "1.2.3" stops at the second dot and is rejected, as is a
  // lone dot.
  if (end != v.data() + run) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Too many digits for a double: huge, unless every digit before the dot is zero.
    const size_t dot = std::min(v.find('.'), run);
    number = v.find_first_not_of('0') < dot ? HUGE_VAL : 0.0;
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  const std::string_view unit = text::trim(std::string_view(v).substr(run));
  double scale;
  if (unit.empty() || unit == "b") scale = 1;
  else if (unit == "k" || unit == "kb") scale = 1e3;
  else if (unit == "m" || unit == "mb") scale = 1e6;
  else if (unit == "g" || unit == "gb") scale = 1e9;
  else if (unit == "t" || unit == "tb") scale = 1e12;
  else return std::nullopt;
  const double bytes = number * scale;
  // The limit is 2^64, which a double holds exactly. Converting a value that large to uint64_t is
  // undefined, so it saturates first; this also catches the infinity set above. "1.5g" passes
  // through as 1500000000.
  if (bytes >= 18446744073709551616.0) return UINT64_MAX;
  return static_cast<uint64_t>(bytes);
}

// An unsigned decimal: optional "+", then digits only, at most 2^64 - 1.
std::optional<uint64_t> parse_count(std::string_view v) {
  if (v.starts_with('+')) v.remove_prefix(1);
  uint64_t n = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  // from_chars accepts no minus sign for an unsigned type, so "-5" fails here, as do "++5", "5x"
  // and a number over the range.
  if (v.empty() || ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
  return n;
}

// Splits at commas, dropping leading dots and empty pieces: ".JPG,,png" gives "jpg" and "png". The
// result may be empty, as for ",".
std::vector<std::string> parse_kinds(std::string_view v) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i <= v.size()) {
    const size_t comma = std::min(v.find(',', i), v.size());
    std::string_view piece = text::trim(v.substr(i, comma - i));
    piece.remove_prefix(std::min(piece.find_first_not_of('.'), piece.size()));
    if (!piece.empty()) out.push_back(text::lower(piece));
    // For the last piece comma equals the size, so this steps past it and ends the loop.
    i = comma + 1;
  }
  return out;
}

// Indexed by capture group: group k of term_pattern belongs to kFields[k - 1], so both orders must
// change together.
constexpr Term::Field kFields[] = {Term::Size, Term::Len, Term::PathLen, Term::Created, Term::Modified, Term::Kind};

// The field comes from which word matched: case-insensitive matching also lets in letters such as
// the long s or the Kelvin sign, whose lower-case forms differ from the ASCII word.
std::expected<Term, std::string> parse_term(Term::Field field, std::string_view word, std::string_view op,
                                            std::string_view value) {
  Term t{};
  t.field = field;
  t.cmp = cmp_of(op);
  switch (field) {
    case Term::Size: {
      auto n = parse_size(value);
      if (!n) return std::unexpected("size: use a size like 500KB or 2MB");
      t.number = *n;
      break;
    }
    case Term::Len:
    case Term::PathLen: {
      auto n = parse_count(value);
      if (!n) return std::unexpected(text::lower(word) + ": use a number");
      t.number = *n;
      break;
    }
    case Term::Created:
    case Term::Modified: {
      auto d = parse_date(value);
      if (!d) return std::unexpected(text::lower(word) + ": use a date like 2025-01-31");
      t.date = *d;
      break;
    }
    case Term::Kind: {
      t.kinds = parse_kinds(value);
      // Any extension may be asked for, but a word a letter or two from a kind is a slip.
      static constexpr std::string_view kinds[] = {"folder", "image", "video", "audio", "pdf", "document", "archive", "file"};
      for (const auto& k : t.kinds) {
        // Listed kinds and extensions that already map to a specific kind skip the spelling check;
        // an unknown word is refused only when nearest finds a close kind.
        if (std::ranges::find(kinds, k) != std::end(kinds) || std::string_view(meta::kind_of_extension(k)) != "file") continue;
        if (auto guess = nearest(k, kinds))
          return std::unexpected(fmt::format("kind:{}: no such kind (did you mean {}?); the kinds: {}, or an extension",
                                             k, *guess, listed(kinds)));
      }
      break;
    }
  }
  return t;
}

// Compiled once, on first use. A term must start the query or follow a blank, so "resize:5" stays
// part of the name. The two-character operators come first, or "<=5" would be read as "<" with the
// value "=5".
const Regex* term_pattern() {
  static const auto re =
      Regex::compile("(?i)(?:^|\\s)(?:(size)|(len)|(pathlen)|(created)|(modified)|(kind))(<=|>=|<|>|=|:)(\\S+)");
  return re ? &*re : nullptr;
}

// Dropping the time of day lets "=" match a whole local day.
std::optional<CalendarDate> local_date(Instant t) {
  auto l = to_local(t);
  if (!l) return std::nullopt;
  return CalendarDate{l->year, l->month, l->day};
}

}  // namespace

std::expected<Filter, std::string> parse_filter(std::string_view query, bool regex_mode) {
  Filter f;
  const Regex* terms = term_pattern();
  auto found = terms ? terms->matches(query) : std::nullopt;
  if (!found) return std::unexpected("filter query too complex");
  std::string name_part;
  size_t last = 0;
  for (const auto& g : *found) {
    auto part = [&](size_t k) { return query.substr(g[k].start, g[k].end - g[k].start); };
    // A match sets one of groups 1 to 6, so group 6 needs no test. For "size>2MB" k stays 1, group
    // 7 is ">" and group 8 is "2MB".
    size_t k = 1;
    while (k < 6 && !g[k].set) ++k;
    auto term = parse_term(kFields[k - 1], part(k), part(7), part(8));
    if (!term) return std::unexpected(term.error());
    f.terms.push_back(std::move(*term));
    name_part.append(query.substr(last, g[0].start - last)).push_back(' ');
    last = g[0].end;
  }
  name_part.append(query.substr(last));
  auto name = name_filter(name_part, regex_mode);
  if (!name) return std::unexpected(name.error());
  f.name = std::move(*name);
  return f;
}

// Blank text yields no regex, which lets every name through. Case is ignored in both modes.
std::expected<std::optional<Regex>, std::string> name_filter(std::string_view name_part, bool regex_mode) {
  const std::string_view trimmed = text::trim(name_part);
  if (trimmed.empty()) return std::optional<Regex>();
  std::string pattern;
  if (regex_mode) {
    pattern = trimmed;
  } else {
    // Wildcards: each ";"-separated piece must match the whole name.
    std::string alternatives;
    bool first = true;
    size_t i = 0;
    while (i <= trimmed.size()) {
      const size_t semi = std::min(trimmed.find(';', i), trimmed.size());
      const std::string_view piece = text::trim(trimmed.substr(i, semi - i));
      i = semi + 1;
      if (piece.empty()) continue;
      if (!first) alternatives.push_back('|');
      first = false;
      size_t k = 0;
      while (k < piece.size()) {
        const size_t wild = std::min(piece.find_first_of("*?", k), piece.size());
        alternatives += regex_escape(piece.substr(k, wild - k));
        if (wild < piece.size()) alternatives += piece[wild] == '*' ? ".*" : ".";
        k = wild + 1;
      }
    }
    // The group makes both anchors apply to each alternative: "*.jpg;a?" becomes ^(?:.*\.jpg|a.)$.
    pattern = "^(?:" + alternatives + ")$";
  }
  auto re = Regex::compile(pattern, MatchCase::Ignore);
  if (!re) return std::unexpected(re.error());
  return std::optional<Regex>(std::move(*re));
}

bool Filter::matches(const std::filesystem::path& p) const {
  const std::string name = paths::file_name_text(p);
  // A name pattern that exhausts the backtracking budget counts as no match.
  if (this->name && !this->name->search(name).value_or(false)) return false;
  std::optional<Result<platform::Status>> meta;
  // The outer optional records that the lookup was made, the inner Result how it went, so a
  // failure is not retried either.
  auto status = [&]() -> const platform::Status* {
    if (!meta) meta = platform::status(p);
    return *meta ? &**meta : nullptr;
  };
  for (const Term& t : terms) {
    bool holds = false;
    switch (t.field) {
      case Term::Size: {
        const auto* st = status();
        holds = st && compare(st->size, t.cmp, t.number);
        break;
      }
      // The explicit type is needed where size_t and uint64_t differ, since deduction would then
      // conflict.
      case Term::Len: holds = compare<uint64_t>(text::length(name), t.cmp, t.number); break;
      case Term::PathLen: holds = compare<uint64_t>(p.native().size(), t.cmp, t.number); break;
      case Term::Created:
      case Term::Modified: {
        const auto* st = status();
        // Leaves holds false: without a status, or without the wanted time below, a date term
        // rejects the path whatever its operator.
        if (!st) break;
        const std::optional<Instant> when = t.field == Term::Created ? st->created : st->modified;
        const auto date = when ? local_date(*when) : std::nullopt;
        holds = date && compare(*date, t.cmp, t.date);
        break;
      }
      case Term::Kind: {
        if (t.kinds.empty()) break;
        const std::string ext = text::lower(paths::extension(name).value_or(""));
        const std::string_view kind = meta::kind(p);
        // One listed word is enough, either as the extension or as the kind.
        for (const auto& k : t.kinds) holds = holds || k == ext || k == kind;
        break;
      }
    }
    if (!holds) return false;
  }
  return true;
}

}  // namespace vorl
