// The text steps: SetName, Replace, Add, Regex, Move and Translate.
#include <algorithm>

#include "base/text.h"
#include "lib/step_run.h"
#include "meta/template.h"

namespace vorl {

namespace {

std::optional<Regex> compile(std::string_view pattern, MatchCase c) {
  auto re = Regex::compile(pattern, c);
  if (!re) return std::nullopt;  // only a pattern beyond the engine's size limit gets here
  return std::move(*re);
}

// Escaped character, then any combining marks when accents are ignored.
void literal(std::string& out, char32_t c, bool ignore_accents) {
  // With accents ignored, e becomes e\p{M}*, which matches a plain e as well as an e followed by
  // its separate accent marks.
  std::string ch;
  text::append(ch, c);
  out += regex_escape(ch);
  if (ignore_accents) out += "\\p{M}*";
}

// In a wildcard replacement "$1" names a wildcard group and every other "$" is literal.
std::string wildcard_replacement(std::string_view w) {
  // The braces end the group number where the digits end: "$1_old" becomes "${1}_old", so the text
  // after it can't be read as part of the group's name. A "$" without digits is doubled, which
  // stands for one literal "$".
  std::string out;
  for (size_t i = 0; i < w.size();) {
    if (w[i] != '$') {
      out.push_back(w[i++]);
      continue;
    }
    size_t j = i + 1;
    while (j < w.size() && w[j] >= '0' && w[j] <= '9') ++j;
    if (j > i + 1) out.append("${").append(w.substr(i + 1, j - i - 1)).append("}");
    else out.append("$$");
    i = j;
  }
  return out;
}

// A template filled from the file's metadata; a file its folder's listing showed as a regular one
// is opened without its status being asked first.
std::string expand(std::string_view tmpl, Ctx& ctx) {
  return meta::expand(tmpl, ctx.path_text(), ctx.regular_file ? meta::Listed::RegularFile : meta::Listed::Unknown);
}

}  // namespace

std::string wildcard_regex(std::string_view find, bool ignore_accents) {
  // Wildcards become groups numbered from left to right: "a#*" gives a(\d+)(.*), so "$1" is the
  // digits and "$2" the rest. The "?" group also takes the combining marks after its character, so
  // a decomposed accented letter counts as one.
  std::string out;
  for (char32_t c : text::decode(find)) {
    switch (c) {
      case '*': out += "(.*)"; break;
      case '?': out += "(.\\p{M}*)"; break;
      case '#': out += "(\\d+)"; break;
      default: literal(out, c, ignore_accents);
    }
  }
  return out;
}

Prepared prepare_step(const step::Replace& s) {
  // An empty pattern would match at every position; without a regex, run() leaves the name alone.
  if (s.find.empty()) return {};
  // Accents are stripped from the search text and then allowed for by literal(), so "é" finds both
  // "e" and "é".
  std::string f = s.ignore_accents ? text::strip_accents(s.find) : s.find;
  std::string pattern;
  if (s.wildcards) {
    pattern = wildcard_regex(f, s.ignore_accents);
  } else {
    for (char32_t c : text::decode(f)) literal(pattern, c, s.ignore_accents);
  }
  return {.re = compile(pattern, s.case_sensitive ? MatchCase::Exact : MatchCase::Ignore)};
}

void run(const step::SetName& s, const Prepared&, Work& w) { w.stem = expand(s.text, w.ctx); }

void run(const step::Replace& s, const Prepared& p, Work& w) {
  if (!p.re) return;
  std::string with = expand(s.with, w.ctx);
  // Decomposing puts accents into separate marks, which the \p{M}* parts of the pattern need; the
  // result is composed again below.
  std::string subject = s.ignore_accents ? text::nfd(w.stem) : w.stem;
  const Matches which = s.first_only ? Matches::First : Matches::All;
  auto out = s.wildcards ? regex_replace(*p.re, subject, wildcard_replacement(with), Replacement::Expand, which)
                         : regex_replace(*p.re, subject, with, Replacement::Literal, which);
  if (!out) return;
  w.stem = s.ignore_accents ? text::nfc(*out) : std::move(*out);
}

void run(const step::Add& s, const Prepared&, Work& w) {
  std::string t = expand(s.text, w.ctx);
  if (!s.overwrite) {
    w.stem = insert(w.stem, t, "", s.pos);
    return;
  }
  // Overwriting replaces as many characters as the new text has, starting at p. With "abcdef",
  // "XY" and At 2, p is 2 and the result is "abXYef". Where fewer characters remain, the name
  // grows: FromEnd 1 gives "abcdeXY".
  const size_t n = text::length(w.stem), m = text::length(t);
  size_t p = 0;
  switch (s.pos.kind) {
    case Pos::Prefix: p = 0; break;
    case Pos::Suffix: p = n > m ? n - m : 0; break;
    case Pos::At: p = std::min<uint64_t>(n, s.pos.n); break;
    case Pos::FromEnd: p = n > s.pos.n ? n - s.pos.n : 0; break;
  }
  // p and m count characters, whereas substr needs byte offsets; min() keeps the end within the
  // name.
  size_t from = text::offset_of(w.stem, p), to = text::offset_of(w.stem, std::min(n, p + m));
  w.stem = w.stem.substr(0, from) + t + w.stem.substr(to);
}

// Pattern and name are both composed before matching, so an accented letter matches however either
// of them was written.
Prepared prepare_step(const step::Regex& s) { return {.re = compile(text::nfc(s.pattern), MatchCase::Exact)}; }

void run(const step::Regex& s, const Prepared& p, Work& w) {
  if (!p.re) return;
  std::string subject = text::nfc(w.stem);
  std::string with = expand(s.with, w.ctx);
  size_t count = 0;
  auto out = regex_replace(*p.re, subject, with, Replacement::Expand, Matches::All, &count);
  if (!out || count == 0) return;  // no match: the name keeps its earlier form
  w.stem = std::move(*out);
}

void run(const step::Move& s, const Prepared&, Work& w) {
  // start counts from 1; 0 changes nothing, and letting it through would wrap start - 1 around.
  if (s.start == 0) return;
  std::u32string chars = text::decode(w.stem);
  const size_t n = chars.size();
  size_t a = std::min<uint64_t>(s.start - 1, n);
  // Comparing len with what is left avoids an overflow in a + len. For "abcdef" with start 2 and
  // len 3, a is 1 and b is 4: the piece is "bcd" and the rest "aef". The target position then
  // applies to the rest, or to the whole name when copying.
  size_t b = s.len > n - a ? n : a + s.len;
  std::string piece = text::encode(std::u32string_view(chars).substr(a, b - a));
  std::string rest = s.copy ? w.stem : text::encode(chars.substr(0, a) + chars.substr(b));
  w.stem = insert(rest, piece, "", s.pos);
}

Prepared prepare_step(const step::Translate& s) {
  struct Entry {
    std::string key, value;
  };
  std::vector<Entry> entries;
  std::string_view table = s.table;
  for (size_t start = 0; start <= table.size();) {
    size_t comma = table.find(',', start);
    if (comma == std::string_view::npos) comma = table.size();
    // Only leading space is trimmed, so a value may end in spaces.
    std::string_view piece = text::trim_start(table.substr(start, comma - start));
    start = comma + 1;
    size_t eq = piece.find('=');
    // Pieces without "=" or with an empty key are skipped, including the empty one after a
    // trailing comma. The first "=" splits, so "a=b=c" maps a to "b=c", and "a=" deletes a.
    if (eq == std::string_view::npos || eq == 0) continue;
    entries.push_back({std::string(piece.substr(0, eq)), std::string(piece.substr(eq + 1))});
  }
  if (entries.empty()) return {};
  // Longer keys go first in the alternation, so that "ss" is tried before "s". The sort must be
  // stable: among equal keys the earliest in the table has to reach emplace first.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.key.size() > b.key.size(); });
  Prepared p;
  std::string pattern;
  for (const auto& e : entries) {
    p.table.emplace(s.case_sensitive ? e.key : text::lower(e.key), e.value);  // the first of equal keys wins
    if (!pattern.empty()) pattern.push_back('|');
    pattern += regex_escape(e.key);
  }
  p.re = compile(pattern, s.case_sensitive ? MatchCase::Exact : MatchCase::Ignore);
  if (!p.re) p.table.clear();
  return p;
}

void run(const step::Translate& s, const Prepared& p, Work& w) {
  if (p.re) {
    // Matches are found once in the original name and replaced text is not searched again, so
    // "a=b,b=a" swaps the two letters: "ab" becomes "ba".
    if (auto found = p.re->matches(w.stem); found && !found->empty()) {
      std::string out;
      size_t last = 0;
      for (const auto& g : *found) {
        std::string_view hit = std::string_view(w.stem).substr(g[0].start, g[0].end - g[0].start);
        // The lookup must lower the case exactly as prepare_step did for the keys; a hit that
        // still finds no entry is copied unchanged.
        auto it = p.table.find(s.case_sensitive ? std::string(hit) : text::lower(hit));
        out.append(w.stem, last, g[0].start - last);
        out.append(it != p.table.end() ? std::string_view(it->second) : hit);
        last = g[0].end;
      }
      out.append(w.stem, last);
      w.stem = std::move(out);
    }
  }
  // Applies after the table, and also when the table is empty or nothing matched.
  if (s.to_latin) w.stem = text::to_ascii(w.stem);
}

}  // namespace vorl
