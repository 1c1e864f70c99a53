/*
 * Pushes single steps through prepare and apply and compares the stem or extension that comes out
 * with a literal result. run_step is the shared way in: it builds a one-step pipeline, and
 * stem_after keeps just the stem. The case table calls change_case directly, without a pipeline.
 * Correcting an extension from content needs real files, so that test writes them to a temporary
 * folder first. The last test crosses steps with odd names and checks validity rather than exact
 * text.
 */
#include <gtest/gtest.h>

#include "base/text.h"
#include "lib/pipeline.h"
#include "lib/step_run.h"
#include "testing.h"

namespace vorl {
namespace {

using testing::TempDir;
using testing::write_file;

// Runs one step over a stem and extension the way the pipeline does.
std::pair<std::string, std::string> run_step(const Step& step, std::string stem, std::string ext = "",
                                             const fs::path& path = "x") {
  Pipeline p = prepare({step});
  Ctx ctx{path};
  // apply changes stem and ext in place, hence the by-value parameters. Index 0 pairs the only
  // step with its prepared form.
  apply(p.steps[0], p.prepared[0], stem, ext, ctx);
  return {stem, ext};
}

std::string stem_after(const Step& step, std::string stem) { return run_step(step, std::move(stem)).first; }

// Sentence raises the first character alone, even if that is a blank or a digit: "1st PLACE" gives
// "1st place". Ap keeps small words low except at the ends, so "for" stays low inside
// "In-the-Mood-for-Love" but closes "What It Is For" raised. One letter may grow: ß at a word
// start becomes SS.
TEST(ChangeCase, Modes) {
  struct Row {
    vorl::Case mode;
    const char* in;
    const char* want;
  } rows[] = {
      {Case::Lower, "ÀB Straße İ", "àb straße i̇"},
      {Case::Upper, "straße ǆ", "STRASSE Ǆ"},
      {Case::Title, "", ""},
      {Case::Title, "THE OLD MAN", "The Old Man"},
      {Case::Title, "don't my-file 2nd 2024-report", "Don't My-File 2nd 2024-Report"},
      {Case::Title, "a_b.c(d)é ßx", "A_B.C(D)É SSx"},
      {Case::Title, "l’été", "L’Été"},  // only the straight apostrophe joins words
      {Case::Sentence, "THE OLD MAN", "The old man"},
      {Case::Sentence, " hello World", " hello world"},
      {Case::Sentence, "1st PLACE", "1st place"},
      {Case::Sentence, "ßIG", "SSig"},
      {Case::Sentence, "", ""},
      {Case::Ap, "the lord of the rings", "The Lord of the Rings"},
      {Case::Ap, "war and peace", "War and Peace"},
      {Case::Ap, "the end", "The End"},
      {Case::Ap, "what it is for", "What It Is For"},
      {Case::Ap, "A TALE OF TWO CITIES", "A Tale of Two Cities"},
      {Case::Ap, "in-the-mood-for-love", "In-the-Mood-for-Love"},
      {Case::Ap, "rock 'n' roll at the o'neil", "Rock 'n' Roll at the O'neil"},
  };
  for (const auto& r : rows) EXPECT_EQ(change_case(r.in, r.mode), r.want) << r.in;
}

TEST(CaseStep, KeepListRestoresWrittenForms) {
  EXPECT_EQ(stem_after(step::Case{Case::Title, "NASA, iPhone"}, "nasa buys an iphone"), "NASA Buys An iPhone");
  // Entries are split at commas and trimmed, and the empty one between the two commas has no
  // effect.
  EXPECT_EQ(stem_after(step::Case{Case::Upper, " iPhone ,, "}, "my iphone photos"), "MY iPhone PHOTOS");
  // Whole words only.
  EXPECT_EQ(stem_after(step::Case{Case::Lower, "NASA"}, "NASAL NASA"), "nasal NASA");
  // Kb% ends in a non-word character: at the end of the name there is no boundary after it.
  EXPECT_EQ(stem_after(step::Case{Case::Upper, "Kb%"}, "size kb%"), "SIZE KB%");
  // The x after % supplies the boundary missing at the end of the name above, so Kb% is restored
  // while the x still goes upper.
  EXPECT_EQ(stem_after(step::Case{Case::Upper, "Kb%"}, "kb%x"), "Kb%X");
  EXPECT_EQ(stem_after(step::Case{Case::Upper, "a.b"}, "axb a.b"), "AXB a.b");  // escaped: the dot is literal
}

TEST(RemoveStep, EachOption) {
  // Starts from a default Remove and lets the lambda set only the options under test, so a row
  // shows their effect alone.
  auto remove = [](auto set) {
    step::Remove r;
    set(r);
    return r;
  };
  // Ranges count characters from 1 and include both ends: 2 to 3 takes "bc" out of "abcdef". A
  // start of 0 or an end before the start removes nothing, and an end past the name stops at its
  // last character. Removing words also tidies the blanks, but only when a word was found: "
  // concatenate  " keeps its outer spaces because "cat" is no whole word there.
  struct Row {
    step::Remove step;
    const char* in;
    const char* want;
  } rows[] = {
      {remove([](auto& r) { r.range_start = 2, r.range_end = 3; }), "abcdef", "adef"},
      {remove([](auto& r) { r.range_start = 0, r.range_end = 3; }), "abcdef", "abcdef"},
      {remove([](auto& r) { r.range_start = 4, r.range_end = 3; }), "abcdef", "abcdef"},
      {remove([](auto& r) { r.range_start = 5, r.range_end = 99; }), "abcdef", "abcd"},
      {remove([](auto& r) { r.range_start = 2, r.range_end = 2; }), "äöü", "äü"},
      {remove([](auto& r) { r.first = 3, r.last = 3; }), "abcde", ""},
      {remove([](auto& r) { r.first = 1, r.last = 1; }), "«ab»", "ab"},
      {remove([](auto& r) { r.last = 9; }), "abc", ""},
      {remove([](auto& r) { r.first = 9; }), "abc", ""},
      {remove([](auto& r) { r.chars = "aé-"; }), "Aa-é-e", "Ae"},
      {remove([](auto& r) { r.words = "the"; }), "The Cat the Dog", "Cat Dog"},
      {remove([](auto& r) { r.words = " copy , final,"; }), "  report Copy (final)  ", "report ()"},
      {remove([](auto& r) { r.words = "cat"; }), "  concatenate  ", "  concatenate  "},
      {remove([](auto& r) { r.accents = true; }), "Café Menü", "Cafe Menu"},
      {remove([](auto& r) { r.windows_safe = true; }), "Q&A: why? <a|b> \"c\" d/e\\f*", "Q&A why ab c def"},
      {remove([](auto& r) { r.digits = true; }), "Track 01 Intro ٣", "Track  Intro ٣"},
      {remove([](auto& r) { r.symbols = true; }), "My File (final)! ❤️ a-b_c 東京", "My File final  a-b_c 東京"},
      {remove([](auto& r) { r.double_spaces = true; }), "a  b   c\t\td", "a b c\t\td"},
      {remove([](auto& r) { r.trim = true; }), "\u3000 x y \t", "x y"},
      // In order: digits go before spaces are tidied and ends trimmed.
      {remove([](auto& r) { r.digits = r.double_spaces = r.trim = true; }), " 01 Track 02 Intro ", "Track Intro"},
  };
  for (const auto& r : rows) EXPECT_EQ(stem_after(r.step, r.in), r.want) << r.in;
}

TEST(ExtensionStep, Modes) {
  auto ext_after = [](Ext mode, std::string ext) { return run_step(step::Extension{mode}, "photo", ext).second; };
  EXPECT_EQ(ext_after({Ext::Lower}, "JPÉG"), "jpég");
  EXPECT_EQ(ext_after({Ext::Upper}, "jpg"), "JPG");
  EXPECT_EQ(ext_after({Ext::Remove}, "jpg"), "");
  EXPECT_EQ(ext_after({Ext::Set, ".JPG"}, "png"), "JPG");
  // Leading dots are stripped from the given extension and inner ones kept; "..." below therefore
  // comes down to no extension at all.
  EXPECT_EQ(ext_after({Ext::Set, "..tar.gz"}, "png"), "tar.gz");
  EXPECT_EQ(ext_after({Ext::Set, ""}, "jpg"), "");
  EXPECT_EQ(ext_after({Ext::Set, "..."}, "jpg"), "");
  EXPECT_EQ(ext_after({Ext::Set, "txt"}, ""), "txt");  // a folder gains one
}

TEST(ExtensionStep, FromContentCorrectsOnlyWrongExtensions) {
  TempDir dir;
  using namespace std::string_literals;
  // The s suffix matters: these contents hold NUL bytes, and a string built from a plain literal
  // would end at the first one, cutting the header short.
  write_file(dir / "x.jpg", "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR"s);
  write_file(dir / "IMG.JPEG", "\xFF\xD8\xFF\xE0\0\x10JFIF\0\x01\x01"s);
  write_file(dir / "scan.TIFF", "II*\0\x08\0\0\0\0\0\0\0"s);
  write_file(dir / "notes.md", "just some plain text");
  auto from_content = [&](const char* name, const char* ext) {
    return run_step(step::Extension{{Ext::FromContent}}, "s", ext, dir / name).second;
  };
  EXPECT_EQ(from_content("x.jpg", "jpg"), "png");
  // JPEG content already agrees with this spelling, so it is neither shortened to jpg nor lowered.
  EXPECT_EQ(from_content("IMG.JPEG", "JPEG"), "JPEG");
  EXPECT_EQ(from_content("scan.TIFF", "TIFF"), "TIFF");
  EXPECT_EQ(from_content("notes.md", "md"), "md");
  // With no file to read there is no evidence against the extension, so it stays.
  EXPECT_EQ(from_content("missing.jpg", "jpg"), "jpg");
  EXPECT_EQ(from_content("", ""), "");  // the folder itself
}

// Every step takes any name without crashing and gives valid UTF-8.
TEST(Steps, OddNamesSurvive) {
  // Some positions, such as 3 or 2 from the end, lie outside the shortest names below, so the
  // steps must cope with places that do not exist.
  const std::vector<Step> steps = {
      step::Case{Case::Title, "x"}, step::Case{Case::Ap, ""}, step::Case{Case::Sentence, ""},
      step::Case{Case::Upper, "ǅ"},
      step::Remove{1, 1, true, true, true, 2, 5, "\xEF\xBF\xBD", true, true, true, "a, \u202E"},
      step::Extension{{Ext::Upper}}, step::Number{-3, 7, 2, {Pos::At, 3}, "·"},
      step::Date{DateSource::Today, "%F", {Pos::FromEnd, 2}, "\u200F"}, step::Parent{1, {Pos::At, 1}, "x"},
      step::Content{ContentMode::Text, 2, {Pos::FromEnd, 1}, " "}};
  const std::string huge(100'000, 'a');
  const std::vector<std::string> names = {
      "", " ", "\xEF\xBF\xBD\xEF\xBF\xBD", "👩‍👩‍👧 🇩🇪 e\u0301\u0301", "שלום עולם \u202Eabc", "ـ", "ΣΑΣ", huge};
  for (const auto& step : steps)
    for (const auto& n : names) {
      // The name serves as both stem and extension. The path carries the byte 0xFF, which cannot
      // occur in UTF-8, so text taken from it must not leak through raw.
      auto [stem, ext] = run_step(step, n, n, "Ordner/\xFF.bin");
      // Text that lossy conversion leaves unchanged was valid already; a replacement character
      // present in the input passes too.
      EXPECT_EQ(text::lossy(stem), stem);
      EXPECT_EQ(text::lossy(ext), ext);
    }
  // One long ASCII word changes case without changing its byte count.
  EXPECT_EQ(change_case(huge, Case::Ap).size(), huge.size());
}

}  // namespace
}  // namespace vorl
