/*
 * Decodes, measures, trims and converts UTF-8 text, leaving case mapping, normalization, character
 * properties and transliteration to ICU. Decoding rests on next(), which turns bytes, valid or
 * not, into characters; append() is its inverse for output. Text for ICU passes through UTF-16:
 * utf16() widens it, written() runs the call in a buffer that may grow once, and utf8() brings the
 * result back. Without ICU, case mapping and normalization return their input, and no character
 * beyond ASCII counts as a mark, space or alphanumeric. Except in to_ascii(), ASCII input is
 * answered without asking ICU.
 */
#include "base/text.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "base/icu.h"

namespace vorl::text {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one character at i and advances i; an invalid sequence yields U+FFFD and advances over
// its maximal subpart (the longest prefix of a valid sequence), as Unicode recommends.
char32_t next(std::string_view s, size_t& i) {
  // The cast matters where char is signed: a byte such as 0xE9 would otherwise compare as
  // negative. The caller must ensure i < s.size(), since the first byte is read unchecked.
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int need;
  char32_t c;
  // Bounds for the first continuation byte only. E0 and F0 raise the lower one to refuse overlong
  // forms, ED lowers the upper one to refuse surrogates, and F4 lowers it to stay within U+10FFFF.
  // C0, C1 and F5 to FF can start no valid sequence and fall to the last branch.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1, c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2, c = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3, c = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    ++i;
    return kReplacement;
  }
  size_t k = i + 1;
  for (int n = 0; n < need; ++n, ++k) {
    // The byte that breaks the sequence is not consumed, as it may start the next character: E2 82
    // 41 gives one U+FFFD, then 'A'.
    if (k >= s.size() || byte(k) < lo || byte(k) > hi) {
      i = k;
      return kReplacement;
    }
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    c = (c << 6) | (byte(k) & 0x3F);
    lo = 0x80, hi = 0xBF;
  }
  i = k;
  return c;
}

// UTF-8 to UTF-16 and back as ICU's own strings convert: each invalid sequence becomes U+FFFD.
std::u16string utf16(const icu::Common& u, std::string_view s) {
  std::u16string out(s.size(), u'\0');  // never more units than bytes
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = 0;
  u.from_utf8(out.data(), static_cast<int32_t>(out.size()), &n, s.data(), static_cast<int32_t>(s.size()), 0xFFFD,
              nullptr, &err);
  // A failed conversion yields an empty string, not a partly filled buffer.
  out.resize(U_SUCCESS(err) ? n : 0);
  return out;
}

std::string utf8(const icu::Common& u, std::u16string_view s) {
  std::string out(s.size() * 3, '\0');  // a unit is at most three bytes, a pair four
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = 0;
  // An unpaired surrogate cannot be written in UTF-8, so it too comes out as U+FFFD.
  u.to_utf8(out.data(), static_cast<int32_t>(out.size()), &n, s.data(), static_cast<int32_t>(s.size()), 0xFFFD,
            nullptr, &err);
  out.resize(U_SUCCESS(err) ? n : 0);
  return out;
}

// Runs an ICU function that writes UTF-16 into a buffer; again with the size it asks for when the
// first guess is short. Nothing when ICU fails.
template <class Write>
std::optional<std::u16string> written(size_t guess, Write write) {
  std::u16string out(guess, u'\0');
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = write(out.data(), static_cast<int32_t>(out.size()), err);
  // On overflow ICU returns the full length needed. The error must be cleared before the second
  // call, because ICU functions do nothing when handed a code that already holds a failure.
  if (err == U_BUFFER_OVERFLOW_ERROR) {
    out.resize(n);
    err = U_ZERO_ERROR;
    n = write(out.data(), n, err);
  }
  // A result that exactly fills the buffer only sets a warning about the missing terminator, which
  // U_FAILURE does not count; n gives the length, so no terminator is needed.
  if (U_FAILURE(err)) return std::nullopt;
  out.resize(n);
  return out;
}

enum class Mapping { Lower, Upper };

// Full case mapping with the root locale; the text unchanged when ICU is missing.
std::string map_case(Mapping m, std::u16string_view src, std::string_view fallback) {
  const icu::Common* u = icu::common();
  if (!u) return std::string(fallback);
  const auto map = m == Mapping::Lower ? u->to_lower : u->to_upper;
  // Eight spare units cover a few letters that grow, as ß does to SS; a text with more of them
  // costs a second run.
  auto out = written(src.size() + 8, [&](char16_t* dest, int32_t cap, UErrorCode& err) {
    return map(dest, cap, src.data(), static_cast<int32_t>(src.size()), "", &err);
  });
  return out ? utf8(*u, *out) : std::string(fallback);
}

std::string map_case(Mapping m, std::string_view s) {
  const icu::Common* u = icu::common();
  return u ? map_case(m, utf16(*u, s), s) : std::string(s);
}

// A code point as one UTF-16 string; nothing for one beyond Unicode.
std::string map_case(Mapping m, char32_t c) {
  std::u16string one;
  // Above U+FFFF a surrogate pair is built. 0xD7C0 is 0xD800 less 0x40, the 0x10000 bias already
  // shifted: U+10400 gives 0xD7C0 + 0x41 = 0xD801, then 0xDC00.
  if (c <= 0xFFFF) one.push_back(static_cast<char16_t>(c));
  else if (c <= 0x10FFFF) one = {static_cast<char16_t>(0xD7C0 + (c >> 10)), static_cast<char16_t>(0xDC00 | (c & 0x3FF))};
  std::string fallback;
  append(fallback, c);
  return map_case(m, one, fallback);
}

enum class Form { C, D };

std::string normalize(Form f, std::string_view s) {
  if (is_ascii(s)) return std::string(s);  // ASCII neither decomposes nor composes
  const icu::Common* u = icu::common();
  if (!u) return std::string(s);
  UErrorCode err = U_ZERO_ERROR;  // ICU keeps both forms once made
  const UNormalizer2* n = f == Form::C ? u->nfc(&err) : u->nfd(&err);
  if (!n) return std::string(s);
  const std::u16string src = utf16(*u, s);
  auto out = written(src.size() + 8, [&](char16_t* dest, int32_t cap, UErrorCode& err) {
    return u->normalize(n, src.data(), static_cast<int32_t>(src.size()), dest, cap, &err);
  });
  return out ? utf8(*u, *out) : std::string(s);
}

}  // namespace

char32_t next_char(std::string_view s, size_t& i) { return next(s, i); }

bool is_utf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    size_t before = i;
    if (next(s, i) == kReplacement) {
      // U+FFFD itself is valid when spelled out as EF BF BD.
      if (!(i - before == 3 && s.substr(before, 3) == "\xEF\xBF\xBD")) return false;
    }
  }
  return true;
}

std::string lossy(std::string_view s) {
  if (is_utf8(s)) return std::string(s);
  std::string out;
  // Only a guess, since a bad byte grows to the three of U+FFFD: 61 FF 62 becomes five bytes.
  out.reserve(s.size() + 8);
  for (size_t i = 0; i < s.size();) append(out, next(s, i));
  return out;
}

std::u32string decode(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) out.push_back(next(s, i));
  return out;
}

// Expects a scalar value and does not check for one. U+00E9 takes the two-byte branch: 0xC0 | 3
// and 0x80 | 0x29 give C3 A9.
void append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string encode(std::u32string_view chars) {
  std::string out;
  out.reserve(chars.size());
  for (char32_t c : chars) append(out, c);
  return out;
}

size_t length(std::string_view s) {
  size_t n = 0;
  // Counts the bytes that are not continuation bytes (10xxxxxx), so C3 A9 61 gives 2. This matches
  // decode() only on valid text: a stray 80 adds nothing here but is one U+FFFD there.
  for (unsigned char b : s) n += (b & 0xC0) != 0x80;
  return n;
}

// Steps over a lead byte and its continuation bytes for each character. In "aéb" index 2 gives
// offset 3, and an index past the end gives s.size(), here 4.
size_t offset_of(std::string_view s, size_t chars) {
  size_t i = 0;
  for (size_t n = 0; i < s.size() && n < chars; ++n) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}

namespace {

// ASCII text maps letter by letter; anything else goes through ICU's full mappings.
std::optional<std::string> ascii_case(std::string_view s, char from, char to) {
  for (unsigned char b : s)
    if (b >= 0x80) return std::nullopt;
  std::string out(s);
  for (char& c : out)
    if (c >= from && c <= from + 25) c = static_cast<char>(c - from + to);
  return out;
}

}  // namespace

bool is_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char b) { return static_cast<unsigned char>(b) < 0x80; });
}

std::string lower(std::string_view s) {
  if (auto out = ascii_case(s, 'A', 'a')) return std::move(*out);
  return map_case(Mapping::Lower, s);
}

std::string upper(std::string_view s) {
  if (auto out = ascii_case(s, 'a', 'A')) return std::move(*out);
  return map_case(Mapping::Upper, s);
}

// Returns a string because one character may map to several: U+0130 lowers to i followed by
// U+0307.
std::string lower_char(char32_t c) {
  if (c < 0x80) return std::string(1, static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
  return map_case(Mapping::Lower, c);
}

std::string upper_char(char32_t c) {
  if (c < 0x80) return std::string(1, static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
  return map_case(Mapping::Upper, c);
}

std::string nfc(std::string_view s) { return normalize(Form::C, s); }
std::string nfd(std::string_view s) { return normalize(Form::D, s); }

namespace {

// The general category and binary properties, as if unassigned when ICU is missing.
int8_t category(char32_t c) {
  const icu::Common* u = icu::common();
  return u ? u->char_type(static_cast<UChar32>(c)) : static_cast<int8_t>(U_UNASSIGNED);
}

bool has(char32_t c, UProperty p) {
  const icu::Common* u = icu::common();
  return u && u->has_property(static_cast<UChar32>(c), p);
}

}  // namespace

bool is_mark(char32_t c) {
  if (c < 0x80) return false;
  int8_t t = category(c);
  return t == U_NON_SPACING_MARK || t == U_COMBINING_SPACING_MARK || t == U_ENCLOSING_MARK;
}

// Decomposing first splits é into e and U+0301, so the mark can be dropped alone. Composing again
// restores what was split without marks, such as Hangul syllables. A letter with no decomposition,
// such as ø, stays.
std::string strip_accents(std::string_view s) {
  std::string out;
  for (char32_t c : decode(nfd(s)))
    if (!is_mark(c)) append(out, c);
  return nfc(out);
}

bool is_alnum(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (has(c, UCHAR_ALPHABETIC)) return true;
  int8_t t = category(c);
  // Alphabetic does not cover these: a non-ASCII decimal digit or ½ (U+00BD) passes by its
  // category.
  return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

bool is_space(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return has(c, UCHAR_WHITE_SPACE);
}

// The result is a view into the caller's bytes and lives no longer than they do. Text that is all
// white space gives an empty view.
std::string_view trim_start(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    size_t j = i;
    if (!is_space(next(s, j))) break;
    i = j;
  }
  return s.substr(i);
}

std::string_view trim(std::string_view s) {
  s = trim_start(s);
  // Walk back over whole characters.
  size_t end = s.size();
  while (end > 0) {
    // Backs up to the lead byte before decoding. For "a" and a no-break space, 61 C2 A0, start
    // goes from 2 to 1, C2 A0 decodes as a space, and end becomes 1.
    size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    size_t k = start;
    if (!is_space(next(s, k))) break;
    end = start;
  }
  return s.substr(0, end);
}

std::string to_ascii(std::string_view s) {
  // Transliterators keep state while they run, so each thread gets its own.
  struct Close {
    void operator()(UTransliterator* t) const { icu::transforms()->close(t); }
  };
  const icu::Transforms* t = icu::transforms();
  // Runs once per thread, at its first call. A failure is kept as well: that thread then holds
  // null and does not try again.
  thread_local std::unique_ptr<UTransliterator, Close> tr = [&]() -> std::unique_ptr<UTransliterator, Close> {
    if (!t) return nullptr;
    const std::u16string_view id = u"Any-Latin; Latin-ASCII";
    UParseError where{};
    UErrorCode err = U_ZERO_ERROR;
    // Ownership is taken before the error is looked at, so a handle returned along with a failure
    // is still closed.
    std::unique_ptr<UTransliterator, Close> made(
        t->open(id.data(), static_cast<int32_t>(id.size()), UTRANS_FORWARD, nullptr, 0, &where, &err));
    return U_SUCCESS(err) ? std::move(made) : nullptr;
  }();
  // Without a transliterator, or when it fails, the text goes on as it is and its non-ASCII
  // characters end up as "[?]".
  std::string latin(s);
  if (tr) {
    const icu::Common& u = *icu::common();
    const std::u16string src = utf16(u, s);
    auto out = written(src.size() * 2 + 8, [&](char16_t* text, int32_t cap, UErrorCode& err) {
      // The transliterator rewrites the buffer in place, so each attempt starts from a new copy of
      // the source; a retry must not continue from half-converted text.
      std::copy_n(src.data(), std::min<size_t>(src.size(), cap), text);
      int32_t length = static_cast<int32_t>(src.size()), limit = length;
      if (length > cap) return err = U_BUFFER_OVERFLOW_ERROR, length;  // the input alone does not fit
      t->run(tr.get(), text, &length, cap, 0, &limit, &err);
      return length;
    });
    if (out) latin = utf8(u, *out);
  }
  std::string out;
  out.reserve(latin.size());
  // Works by character, not by byte: a four-byte emoji left over gives a single "[?]".
  for (size_t i = 0; i < latin.size();) {
    char32_t c = next(latin, i);
    if (c < 0x80) out.push_back(static_cast<char>(c));
    else out += "[?]";
  }
  return out;
}

}  // namespace vorl::text
