// The character steps: Case (with its keep list), Remove and Extension.
#include <algorithm>
#include <array>

#include "base/text.h"
#include "lib/dates.h"
#include "lib/step_run.h"
#include "meta/sniff.h"

namespace vorl {

namespace {

// Kept in lowercase because headline_case looks up the lowered word.
constexpr std::array<std::string_view, 18> kSmallWords = {"a",  "an", "and", "as", "at", "but",
                                                          "by", "for", "in", "nor", "of", "on",
                                                          "or", "so",  "the", "to", "up", "yet"};

bool is_ascii_upper(char32_t c) { return c >= 'A' && c <= 'Z'; }
bool is_ascii_lower(char32_t c) { return c >= 'a' && c <= 'z'; }

// ASCII is mapped by arithmetic; other characters go through text::upper_char, whose result can be
// several bytes.
void append_upper(std::string& out, char32_t c) {
  if (c < 0x80) out.push_back(static_cast<char>(is_ascii_lower(c) ? c - 'a' + 'A' : c));
  else out += text::upper_char(c);
}

void append_lower(std::string& out, char32_t c) {
  if (c < 0x80) out.push_back(static_cast<char>(is_ascii_upper(c) ? c - 'A' + 'a' : c));
  else out += text::lower_char(c);
}

// A word runs on through letters, digits and apostrophes, so "don't STOP" becomes "Don't Stop" and
// not "Don'T Stop".
std::string title_case(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool word_start = true;
  for (char32_t c : text::decode(s)) {
    if (word_start) append_upper(out, c);
    else append_lower(out, c);
    word_start = !(text::is_alnum(c) || c == U'\'');
  }
  return out;
}

std::string sentence_case(std::string_view s) {
  std::string lowered = text::lower(s);
  if (lowered.empty()) return lowered;
  // The byte length of the first character: "éCOLE" lowers to "école", first is 2, and the result
  // is "École".
  const size_t first = text::offset_of(lowered, 1);
  std::string out;
  out.reserve(lowered.size());
  append_upper(out, text::decode(std::string_view(lowered).substr(0, first))[0]);
  out.append(lowered, first);
  return out;
}

// Title case, then the small words in lowercase except the first and the last word.
std::string headline_case(std::string_view s) {
  std::string titled = title_case(s);
  static const auto words = Regex::compile("[\\p{L}\\p{N}']+");
  if (!words) return titled;
  auto found = words->matches(titled);
  // With fewer than three words there is none between the first and the last.
  if (!found || found->size() < 3) return titled;
  std::string out;
  out.reserve(titled.size());
  size_t last = 0;
  // "The Lord Of The Rings" has words 0 to 4, so 1 to 3 are looked at: "Of" and "The" are lowered,
  // giving "The Lord of the Rings".
  for (size_t i = 1; i + 1 < found->size(); ++i) {
    const auto& m = (*found)[i][0];
    // Small words are at most three ASCII letters, and no other character lowercases to one of them.
    if (m.end - m.start > 3) continue;
    std::string lowered = text::lower(std::string_view(titled).substr(m.start, m.end - m.start));
    if (std::find(kSmallWords.begin(), kSmallWords.end(), lowered) == kSmallWords.end()) continue;
    out.append(titled, last, m.start - last).append(lowered);
    last = m.end;
  }
  out.append(titled, last);
  return out;
}

// The pieces of a comma-separated list, trimmed, without empty ones.
std::vector<std::string_view> list_items(std::string_view list) {
  // The pieces are views into list, whose text must outlive them.
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i <= list.size()) {
    // Without a further comma this is list.size(), so i then steps past the end and the loop
    // stops; "a, ,b" gives a and b.
    size_t comma = std::min(list.find(',', i), list.size());
    auto piece = text::trim(list.substr(i, comma - i));
    if (!piece.empty()) out.push_back(piece);
    i = comma + 1;
  }
  return out;
}

std::string erase_chars(std::string_view s, auto&& drop) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : text::decode(s))
    if (!drop(c)) text::append(out, c);
  return out;
}

// Splits at whitespace and joins with one plain space, which also drops whitespace at both ends
// and turns tabs into spaces.
std::string join_words(std::string_view s) {
  std::string out;
  size_t i = 0;
  auto decoded = text::decode(s);
  while (i < decoded.size()) {
    while (i < decoded.size() && text::is_space(decoded[i])) ++i;
    size_t j = i;
    while (j < decoded.size() && !text::is_space(decoded[j])) ++j;
    if (j > i) {
      if (!out.empty()) out.push_back(' ');
      out += text::encode(std::u32string_view(decoded).substr(i, j - i));
    }
    i = j;
  }
  return out;
}

std::string collapse_spaces(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  // Going byte by byte is enough: in UTF-8 the space byte never occurs inside a longer character.
  for (char c : s)
    if (!(c == ' ' && !out.empty() && out.back() == ' ')) out.push_back(c);
  return out;
}

}  // namespace

std::string change_case(std::string_view s, Case mode) {
  switch (mode) {
    case Case::Lower: return text::lower(s);
    case Case::Upper: return text::upper(s);
    case Case::Title: return title_case(s);
    case Case::Sentence: return sentence_case(s);
    case Case::Ap: return headline_case(s);
  }
  return std::string(s);
}

Prepared prepare_step(const step::Case& s) {
  Prepared p;
  for (auto word : list_items(s.keep)) {
    // Escaped so that punctuation in the word is matched as text; a word whose pattern does not
    // compile is left out.
    auto re = Regex::compile("(?i)\\b" + regex_escape(word) + "\\b");
    if (re) p.keep.emplace_back(std::move(*re), std::string(word));
  }
  return p;
}

void run(const step::Case& s, const Prepared& p, Work& w) {
  std::string out = change_case(w.stem, s.mode);
  // Must follow the case change: with "iOS" kept, Lower first gives "ios notes", then this
  // restores "iOS notes". Each word works on the result of the ones before it.
  for (const auto& [re, word] : p.keep)
    if (auto kept = regex_replace(re, out, word, Replacement::Literal)) out = std::move(*kept);
  w.stem = std::move(out);
}

Prepared prepare_step(const step::Remove& s) {
  Prepared p;
  std::string alternation;
  for (auto word : list_items(s.words)) {
    if (!alternation.empty()) alternation.push_back('|');
    alternation += regex_escape(word);
  }
  // An empty list leaves p.re unset, and run then skips word removal.
  if (alternation.empty()) return p;
  if (auto re = Regex::compile("(?i)\\b(?:" + alternation + ")\\b")) p.re = std::move(*re);
  return p;
}

// The order matters: first and last count in what the range cut left, and spaces are tidied at the
// end because the removals before can leave gaps.
void run(const step::Remove& s, const Prepared& p, Work& w) {
  std::string t = w.stem;
  // Positions are characters counted from 1, both ends included: 2 to 4 on "abcdef" leaves "aef".
  if (s.range_start >= 1 && s.range_end >= s.range_start) {
    const size_t a = text::offset_of(t, s.range_start - 1), b = text::offset_of(t, s.range_end);
    t.erase(a, b - a);
  }
  if (s.first || s.last) {
    const size_t n = text::length(t);
    // k is where the kept part ends, and first is capped at it so that b - a cannot wrap: "abc"
    // with first 2 and last 2 gives k = 1, a = b = 1 and an empty stem.
    const size_t k = s.last > n ? 0 : n - s.last;
    const size_t a = text::offset_of(t, std::min<uint64_t>(s.first, k)), b = text::offset_of(t, k);
    t = t.substr(a, b - a);
  }
  if (!s.chars.empty()) {
    const std::u32string set = text::decode(s.chars);
    t = erase_chars(t, [&](char32_t c) { return set.find(c) != std::u32string::npos; });
  }
  if (p.re) {
    auto removed = regex_replace(*p.re, t, "", Replacement::Literal);
    // Words are rejoined only after a removal; otherwise the stem keeps its own spacing.
    if (removed && *removed != t) t = join_words(*removed);
  }
  if (s.accents) t = text::strip_accents(t);
  if (s.windows_safe) {
    // The 0x80 test has to come before the cast: U+013A cut to one char would be 0x3A, a colon.
    t = erase_chars(t, [](char32_t c) { return c < 0x80 && std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string_view::npos; });
  }
  if (s.digits) t = erase_chars(t, [](char32_t c) { return c >= '0' && c <= '9'; });
  if (s.symbols) {
    t = erase_chars(t, [](char32_t c) { return !(text::is_alnum(c) || text::is_space(c) || c == '-' || c == '_'); });
  }
  // Closes gaps made above: with symbols removed, "a & b" has two spaces in a row and becomes "a
  // b".
  if (s.double_spaces) t = collapse_spaces(t);
  if (s.trim) t = std::string(text::trim(t));
  w.stem = std::move(t);
}

void run(const step::Extension& s, const Prepared&, Work& w) {
  switch (s.mode.kind) {
    case Ext::Lower: w.ext = text::lower(w.ext); break;
    case Ext::Upper: w.ext = text::upper(w.ext); break;
    case Ext::Remove: w.ext.clear(); break;
    case Ext::Set: {
      std::string_view e = s.mode.text;
      // Leading dots go, so ".jpg" sets "jpg"; for dots alone the search gives npos, capped to the
      // size, and the extension ends up empty.
      e.remove_prefix(std::min(e.find_first_not_of('.'), e.size()));
      w.ext = std::string(e);
      break;
    }
    case Ext::FromContent: {
      const char* sniffed = meta::sniff_ext(w.ctx.path());
      if (!sniffed) break;
      // Compared in lowercase and in the short spelling, so "JPEG" on content sniffed as "jpg"
      // stays as written.
      std::string current = text::lower(w.ext);
      if (current == "jpeg") current = "jpg";
      if (current == "tiff") current = "tif";
      if (current != sniffed) w.ext = sniffed;
      break;
    }
  }
}

}  // namespace vorl
