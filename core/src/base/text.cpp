#include "base/text.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>
#include <optional>

namespace vorl::text {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one character at i and advances i; an invalid sequence yields U+FFFD and advances over
// its maximal subpart (the longest prefix of a valid sequence), as Unicode recommends.
char32_t next(std::string_view s, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int need;
  char32_t c;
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
    if (k >= s.size() || byte(k) < lo || byte(k) > hi) {
      i = k;
      return kReplacement;
    }
    c = (c << 6) | (byte(k) & 0x3F);
    lo = 0x80, hi = 0xBF;
  }
  i = k;
  return c;
}

icu::UnicodeString to_icu(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string from_icu(const icu::UnicodeString& u) {
  std::string out;
  u.toUTF8String(out);
  return out;
}

const icu::Normalizer2* nfc_norm() {
  static const icu::Normalizer2* n = [] {
    UErrorCode err = U_ZERO_ERROR;
    return icu::Normalizer2::getNFCInstance(err);
  }();
  return n;
}

const icu::Normalizer2* nfd_norm() {
  static const icu::Normalizer2* n = [] {
    UErrorCode err = U_ZERO_ERROR;
    return icu::Normalizer2::getNFDInstance(err);
  }();
  return n;
}

std::string normalize(const icu::Normalizer2* n, std::string_view s) {
  if (!n) return std::string(s);
  UErrorCode err = U_ZERO_ERROR;
  icu::UnicodeString out = n->normalize(to_icu(s), err);
  return U_SUCCESS(err) ? from_icu(out) : std::string(s);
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
  for (unsigned char b : s) n += (b & 0xC0) != 0x80;
  return n;
}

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

std::string lower(std::string_view s) {
  if (auto out = ascii_case(s, 'A', 'a')) return std::move(*out);
  return from_icu(to_icu(s).toLower(icu::Locale::getRoot()));
}

std::string upper(std::string_view s) {
  if (auto out = ascii_case(s, 'a', 'A')) return std::move(*out);
  return from_icu(to_icu(s).toUpper(icu::Locale::getRoot()));
}

std::string lower_char(char32_t c) {
  if (c < 0x80) return std::string(1, static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
  return from_icu(icu::UnicodeString(static_cast<UChar32>(c)).toLower(icu::Locale::getRoot()));
}

std::string upper_char(char32_t c) {
  return from_icu(icu::UnicodeString(static_cast<UChar32>(c)).toUpper(icu::Locale::getRoot()));
}

std::string nfc(std::string_view s) { return normalize(nfc_norm(), s); }
std::string nfd(std::string_view s) { return normalize(nfd_norm(), s); }

bool is_mark(char32_t c) {
  int8_t t = u_charType(static_cast<UChar32>(c));
  return t == U_NON_SPACING_MARK || t == U_COMBINING_SPACING_MARK || t == U_ENCLOSING_MARK;
}

std::string strip_accents(std::string_view s) {
  std::string out;
  for (char32_t c : decode(nfd(s)))
    if (!is_mark(c)) append(out, c);
  return nfc(out);
}

bool is_alnum(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC)) return true;
  int8_t t = u_charType(static_cast<UChar32>(c));
  return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

bool is_space(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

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
  thread_local std::unique_ptr<icu::Transliterator> tr = [] {
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> t(
        icu::Transliterator::createInstance("Any-Latin; Latin-ASCII", UTRANS_FORWARD, err));
    return U_SUCCESS(err) ? std::move(t) : nullptr;
  }();
  std::string latin(s);
  if (tr) {
    icu::UnicodeString u = to_icu(s);
    tr->transliterate(u);
    latin = from_icu(u);
  }
  std::string out;
  out.reserve(latin.size());
  for (size_t i = 0; i < latin.size();) {
    char32_t c = next(latin, i);
    if (c < 0x80) out.push_back(static_cast<char>(c));
    else out += "[?]";
  }
  return out;
}

}  // namespace vorl::text
