/*
 * Checks the Unicode text helpers on UTF-8 literals: decoding, counting, case, normalisation,
 * character classes and transliteration. Many cases change the length of the text or feed invalid
 * bytes, since results cannot be assumed to fit the input's size and damaged input must still give
 * a defined answer.
 */
#include <gtest/gtest.h>

#include "base/text.h"

using namespace vorl;

TEST(Text, LossyReplacesEachMaximalInvalidSubpart) {
  EXPECT_EQ(text::lossy("ok"), "ok");
  // The literal is split because b is a hex digit and would be read as part of the \xFF escape.
  EXPECT_EQ(text::lossy("a\xFF" "b"), "a\uFFFD" "b");
  // A truncated three-byte sequence is one replacement; a lone continuation byte is another.
  EXPECT_EQ(text::lossy("\xE2\x82" "x\x80"), "\uFFFDx\uFFFD");
  // Surrogates and overlong forms are invalid byte by byte.
  EXPECT_EQ(text::lossy("\xED\xA0\x80"), "\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(text::lossy("\xC0\xAF"), "\uFFFD\uFFFD");
  // A genuine U+FFFD is valid, so its presence does not prove that the bytes were damaged.
  EXPECT_TRUE(text::is_utf8("caf\u00e9 \uFFFD"));
  // These bytes would encode U+140000, beyond the last code point U+10FFFF.
  EXPECT_FALSE(text::is_utf8("\xF5\x80\x80\x80"));
}

TEST(Text, LengthsAndOffsetsCountScalarValues) {
  EXPECT_EQ(text::length("h\u00e9\U0001F600"), 3u);
  // Takes a count of characters and returns a byte offset: h is one byte and é two, so 3. A count
  // past the end, as in the next case, stops at the text's length.
  EXPECT_EQ(text::offset_of("h\u00e9x", 2), 3u);
  EXPECT_EQ(text::offset_of("ab", 10), 2u);
  EXPECT_EQ(text::encode(text::decode("Μοσχ\U0001F600")), "Μοσχ\U0001F600");
}

TEST(Text, FullCaseMappings) {
  EXPECT_EQ(text::upper("stra\u00dfe"), "STRASSE");
  // One character becomes two: i and a combining dot above.
  EXPECT_EQ(text::lower("\u0130"), "i\u0307");
  EXPECT_EQ(text::lower("ÄÖÜ ABC"), "äöü abc");
  EXPECT_EQ(text::upper_char(U'\u00df'), "SS");
  // A single character has no context, so sigma takes its ordinary form, not the one used at the
  // end of a word.
  EXPECT_EQ(text::lower_char(U'Σ'), "σ");
  // Longer than the text it maps, beyond the Basic Multilingual Plane, ASCII, bytes that are not UTF-8.
  std::string sharp_s;
  for (int i = 0; i < 20; ++i) sharp_s += "\u00df";
  EXPECT_EQ(text::upper(sharp_s), std::string(40, 'S'));
  EXPECT_EQ(text::lower("\U00010400x"), "\U00010428x");
  EXPECT_EQ(text::lower_char(U'\U00010400'), "\U00010428");
  EXPECT_EQ(text::upper_char(U'a'), "A");
  EXPECT_EQ(text::upper_char(U'1'), "1");
  EXPECT_EQ(text::upper("\xFF\u00e9"), "\uFFFD\u00c9");
}

TEST(Text, NormalisationAndAccents) {
  const std::string composed = "Caf\u00e9", decomposed = "Cafe\u0301";
  EXPECT_EQ(text::nfc(decomposed), composed);
  EXPECT_EQ(text::nfd(composed), decomposed);
  EXPECT_EQ(text::strip_accents("Café Menü"), "Cafe Menu");
  EXPECT_EQ(text::strip_accents("øłđ"), "øłđ");  // no decomposition: kept
  // Decomposition goes all the way: the character splits into Ü and a macron, then Ü into U and a
  // diaeresis. Each grows from 2 bytes to 5.
  EXPECT_EQ(text::nfd("\u01d5\u01d5\u01d5\u01d5\u01d5"), "U\u0308\u0304U\u0308\u0304U\u0308\u0304U\u0308\u0304U\u0308\u0304");
  EXPECT_EQ(text::nfc("e\xCC"), "e\uFFFD");  // an invalid sequence reads as U+FFFD
  // A circumflex standing alone is a symbol, not a combining mark.
  EXPECT_FALSE(text::is_mark(U'^'));
  EXPECT_TRUE(text::is_mark(U'\u0301'));
}

TEST(Text, CharacterClasses) {
  EXPECT_TRUE(text::is_alnum(U'ж'));
  EXPECT_TRUE(text::is_alnum(U'٣'));
  // Numbers of every kind count, not just decimal digits.
  EXPECT_TRUE(text::is_alnum(U'½'));
  EXPECT_FALSE(text::is_alnum(U'_'));
  EXPECT_FALSE(text::is_alnum(U'\U0001F600'));
  EXPECT_TRUE(text::is_space(U'\u3000'));
  // The zero-width space is not white space in Unicode, despite its name.
  EXPECT_FALSE(text::is_space(U'\u200B'));
  EXPECT_EQ(text::trim("\u3000 a b\t\n"), "a b");
  EXPECT_EQ(text::trim_start("  a "), "a ");
}

TEST(Text, TransliteratesToAscii) {
  EXPECT_EQ(text::to_ascii("Москва"), "Moskva");
  EXPECT_EQ(text::to_ascii("Ærø"), "AEro");
  EXPECT_EQ(text::to_ascii("plain ascii"), "plain ascii");
  // A character without an ASCII equivalent leaves a visible placeholder instead of vanishing.
  EXPECT_EQ(text::to_ascii("\U0001F600"), "[?]");
  EXPECT_EQ(text::to_ascii("\ufb03\ufb03\ufb03\ufb03\ufb03\ufb03\ufb03\ufb03\ufb03\ufb03"),
            "ffiffiffiffiffiffiffiffiffiffi");  // three times as long as it was
}
