// A PDF's document information (title, author, subject, keywords, creation date) and its page
// count, through Poppler.
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "base/text.h"
#include "meta/pdf_plugin.h"
#include "meta/readers.h"

namespace vorl::meta {

namespace {

void quiet(const std::string&, void*) {}

// Poppler hands out a string without a byte-order mark byte for byte, as if it were Latin-1, but
// such strings are in PDFDocEncoding. The two differ in 0x18-0x1F and 0x80-0xA0; a string that
// holds one of the control characters there cannot be meant as Unicode, so it is decoded again.
std::u32string decoded(const poppler::ustring& s) {
  static constexpr char16_t kLow[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
  static constexpr char16_t kHigh[33] = {
      0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
      0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
      0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0xFFFD, 0x20AC};
  auto is_doc_control = [](char16_t c) { return (c >= 0x18 && c <= 0x1F) || (c >= 0x80 && c <= 0x9F); };
  bool doc = std::ranges::any_of(s, is_doc_control) && std::ranges::all_of(s, [](char16_t c) { return c <= 0xFF; });
  std::u32string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    if (doc && c >= 0x18 && c <= 0x1F) {
      out += kLow[c - 0x18];
    } else if (doc && c >= 0x80 && c <= 0xA0) {
      out += kHigh[c - 0x80];
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      out += 0x10000 + ((char32_t(c) - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else {
      out += c >= 0xD800 && c <= 0xDFFF ? U'\uFFFD' : char32_t(c);
    }
  }
  return out;
}

// The text of an entry: trailing NULs (left by writers that store C strings) and white space
// trimmed.
std::string entry_text(const poppler::ustring& s) {
  std::string out;
  // PDF 2.0 also allows UTF-8 behind its byte-order mark, which Poppler does not know.
  if (s.size() >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF &&
      std::ranges::all_of(s, [](char16_t c) { return c <= 0xFF; }))
    out = text::lossy(std::string(s.begin() + 3, s.end()));
  else
    out = text::encode(decoded(s));
  while (!out.empty() && out.back() == '\0') out.pop_back();
  // A line break or tab in a title is no part of a name: each run of them, with the blanks around
  // it, is one space.
  auto is_break = [](char c) { return c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f'; };
  std::string folded;
  for (size_t i = 0; i < out.size();) {
    if (!is_break(out[i])) {
      folded += out[i++];
      continue;
    }
    while (!folded.empty() && folded.back() == ' ') folded.pop_back();
    while (i < out.size() && (is_break(out[i]) || out[i] == ' ')) ++i;
    folded += ' ';
  }
  return std::string(text::trim(folded));
}

}  // namespace

void pdf_plugin::pdf_info(const Source& src, Map& m) {
  static std::once_flag once;
  std::call_once(once, [] { poppler::set_debug_error_function(quiet, nullptr); });
  try {
    // A small file from the bytes already read; a large one lazily from disk (the cross-reference
    // table and the information dictionary, not the pages).
    std::unique_ptr<poppler::document> doc(
        src.whole() ? poppler::document::load_from_raw_data(src.head.data(), static_cast<int>(src.head.size()))
                    : poppler::document::load_from_file(src.path));
    if (!doc) return;
    static constexpr std::pair<const char*, std::string_view> kKeys[] = {
        {"Title", "title"}, {"Author", "author"}, {"Subject", "subject"}, {"Keywords", "keywords"}};
    for (auto [key, token] : kKeys) {
      std::string s = entry_text(doc->info_key(key));
      if (!s.empty()) m.set(token, Val{s});
    }
    // Poppler gives -1 for a date it cannot read (and for the second before 1970).
    if (time_t t = doc->info_date_t("CreationDate"); t != time_t(-1)) m.set("written", Val{Instant{t, 0}});
    // A locked document has no catalog to count its pages in (Poppler would crash).
    if (int n = doc->is_locked() ? 0 : doc->pages(); n > 0) m.set("pages", Val{static_cast<double>(n)});
  } catch (...) {
    // A broken file contributes nothing.
  }
}

}  // namespace vorl::meta
