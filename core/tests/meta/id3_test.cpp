// The small ID3v2 reader against TagLib: on every tag it accepts, it must find exactly what TagLib
// finds, on real files, on tags in each version and encoding, and on damaged copies of them.
#include <gtest/gtest.h>

#include <random>

#include "base/text.h"
#include "differential.h"
#include "media.h"
#include "meta/audio_plugin.h"
#include "meta/readers.h"
#include "platform/plugin.h"
#include "testing.h"

namespace vorl::meta {
namespace {

using testing::media::syncsafe;

fs::path corpus() { return testing::corpus_root(); }
Source in_memory(std::string bytes) { return testing::in_memory(std::move(bytes), "in-memory.mp3"); }

// Whether the small reader declined, or found what TagLib finds; `read` tells which.
::testing::AssertionResult agrees(const Source& s, bool* read = nullptr) {
  // Looked up once and shared by all calls. A null table fails the comparison instead of passing
  // it with nothing to compare.
  static const auto* taglib = platform::plugin_table<AudioPlugin>("audio");
  if (!taglib) return ::testing::AssertionFailure() << "no TagLib plugin";
  Map fast, slow;
  const bool ours = id3_tags(s, fast);
  if (read) *read = ours;
  // Declining must leave the map untouched; a half-filled one would mix the small reader's items
  // with those of whichever reader runs next.
  if (!ours && !fast.items.empty()) return ::testing::AssertionFailure() << "declined but wrote";
  // TagLib runs even when the small reader declined, because the partial requests below still need
  // its values to compare with.
  taglib->audio(s, slow, AudioProperties::Skip);
  if (ours)
    if (auto whole = testing::same_map(fast, slow, "TagLib"); !whole) return whole;
  // Asked for some tokens only, it skips the other items' frames (and may read a tag it declines
  // as a whole): it declines, or finds TagLib's values of those tokens.
  for (Tokens some : {token("artist") | token("title"), token("year") | token("recorded"),
                      token("track") | token("tracks") | token("disc") | token("discs"), token("genre"),
                      token("album") | token("publisher") | token("bpm")}) {
    Map part, theirs;
    // Declining a partial request is allowed even if the whole tag was read, but here too nothing
    // may have been written.
    if (!id3_tags(s, part, some)) {
      if (!part.items.empty()) return ::testing::AssertionFailure() << "declined but wrote";
      continue;
    }
    // TagLib read every token, so its result is narrowed to the requested ones before the maps are
    // compared.
    for (const auto& [key, value] : slow.items)
      if (some.any_of(token_named(key))) theirs.set(key, value);
    if (auto r = testing::same_map(part, theirs, "TagLib"); !r) return r;
  }
  return ::testing::AssertionSuccess();
}
::testing::AssertionResult agrees(const std::string& bytes, bool* read = nullptr) { return agrees(in_memory(bytes), read); }

// Tags as taggers write them.
std::string text(int encoding, const std::string& utf8) {
  // Re-encodes UTF-8 in the numbering of ID3v2's encoding byte: 0 is ISO-8859-1, 1 is UTF-16 here
  // written little-endian, 2 is UTF-16 big-endian and 3 is UTF-8. Neither a byte order mark nor a
  // terminator is added; text_frame supplies the mark and the separators.
  std::u32string chars = text::decode(utf8);
  std::string out;
  for (char32_t c : chars) {
    if (encoding == 0) {
      // Only the low byte survives, so the caller must keep encoding 0 to characters up to U+00FF;
      // plain_tags checks that with latin1.
      out += static_cast<char>(c);
      continue;
    }
    if (encoding == 3) {
      text::append(out, c);
      continue;
    }
    // Characters past U+FFFF become a surrogate pair. For U+1F3B5, taking away 0x10000 leaves
    // 0xF3B5, whose upper bits 0x3C give D83C and whose lower ten bits 0x3B5 give DFB5.
    std::u16string units = c > 0xFFFF ? std::u16string{char16_t(0xD800 + ((c - 0x10000) >> 10)), char16_t(0xDC00 + ((c - 0x10000) & 0x3FF))}
                                      : std::u16string{char16_t(c)};
    for (char16_t u : units)
      out += encoding == 2 ? std::string{char(u >> 8), char(u & 0xFF)} : std::string{char(u & 0xFF), char(u >> 8)};
  }
  return out;
}
std::string frame(int version, const std::string& id, const std::string& body, char format_flags = 0) {
  const uint32_t n = static_cast<uint32_t>(body.size());
  // ID3v2.2 has three-letter ids and no flag bytes, so a longer id is cut and format_flags is
  // ignored.
  if (version == 2) return id.substr(0, 3) + testing::media::be32(n).substr(1) + body;
  return id + (version == 4 ? syncsafe(n) : testing::media::be32(n)) + std::string(1, '\0') + format_flags + body;
}
// A text frame of one or more strings; UTF-16 with a byte order mark starts with it.
std::string text_frame(int version, const std::string& id, std::initializer_list<std::string> values, int encoding) {
  // The encoding byte comes first, then the strings with a NUL between them but none after the
  // last. In encoding 1, the strings A and B give 01 FF FE 41 00 00 00 42 00: a single mark at the
  // front, and a separator two bytes wide.
  std::string body(1, static_cast<char>(encoding));
  bool first = true;
  for (const auto& v : values) {
    if (!first) body += encoding == 1 || encoding == 2 ? std::string(2, '\0') : std::string(1, '\0');
    if (encoding == 1 && first) body += "\xFF\xFE";
    body += text(encoding, v);
    first = false;
  }
  return frame(version, id, body);
}
// The ten-byte header is not part of the size it states, while the padding is. Zero padding also
// ends the frame list, since no frame id starts with a NUL; tests that need the last frame to
// touch the tag's end pass 0.
std::string tag(int version, const std::string& frames, size_t padding = 32, char flags = 0) {
  std::string body = frames + std::string(padding, '\0');
  return "ID3" + std::string{char(version), 0, flags} + syncsafe(static_cast<uint32_t>(body.size())) + body;
}
// Four equal blocks of 417 bytes, a four-byte header and 413 zeros each, so that something like
// audio follows the tag. Its 1668 bytes are subtracted again where only the tag should be damaged.
const std::string kAudio = [] {
  std::string out;
  for (int i = 0; i < 4; ++i) out += std::string("\xFF\xFB\x90\xC0", 4) + std::string(413, '\0');
  return out;
}();

// Whether the text can be written in encoding 0 without losing characters.
bool latin1(const std::string& utf8) {
  for (char32_t c : text::decode(utf8))
    if (c > 0xFF) return false;
  return true;
}

// Every token's frame, in each version and encoding (ID3v2.2's ids where it has its own).
std::string full_tag(int version, int encoding, const std::string& artist) {
  auto f = [&](const char* id, const char* v22, std::initializer_list<std::string> v) {
    return text_frame(version, version == 2 ? v22 : id, v, encoding);
  };
  // The values carry small traps: a second title, spaces around a name and around the disc
  // numbers, and a fractional tempo. The date is one TDRC string in ID3v2.4, but in ID3v2.3 it is
  // spread over TYER 1999, TDAT 3112 (day, then month) and TIME 2300. ID3v2.2 gets the year alone.
  return tag(version, f("TPE1", "TP1", {artist}) + f("TIT2", "TT2", {"Live: Paris", "Second title"}) +
                          f("TALB", "TAL", {"Night Drive"}) + f("TPE2", "TP2", {" Various "}) +
                          f("TCON", "TCO", {"Synthwave"}) + f("TCOM", "TCM", {"Ana"}) + f("TPUB", "TPB", {"Quorum"}) +
                          f("TRCK", "TRK", {"7/12"}) + f("TPOS", "TPA", {" 1 / 2"}) + f("TBPM", "TBP", {"127.5"}) +
                          f(version == 4 ? "TDRC" : "TYER", "TYE", {version == 4 ? "1999-12-31T23:00" : "1999"}) +
                          (version == 3 ? f("TDAT", "", {"3112"}) + f("TIME", "", {"2300"}) : "") +
                          f("TXXX", "TXX", {"MusicBrainz Album Id", "x"}) + frame(version, "APIC", std::string(40, 'p'))) +
         kAudio;
}

// Three versions, four encodings and five artists, less the Japanese name in encoding 0 for each
// version, make 57 tags, and the one added at the end makes 58. Encodings 2 and 3 are tried in the
// older versions too, although ID3v2.4 introduced them.
std::vector<std::string> plain_tags() {
  std::vector<std::string> out;
  for (int version : {2, 3, 4})
    for (int encoding : {0, 1, 2, 3})
      for (const char* artist : {"Nova Lane", "Ärger Öl", "  padded  ", "日本語 🎵", "Tab\tand\u00A0nbsp"}) {
        if (encoding == 0 && !latin1(artist)) continue;
        out.push_back(full_tag(version, encoding, artist));
      }
  // As the benchmark corpus is tagged: ID3v2.3, ISO-8859-1, no padding.
  out.push_back(tag(3, text_frame(3, "TPE1", {"Orvel"}, 0) + text_frame(3, "TIT2", {"Silver Lights 1"}, 0) +
                           text_frame(3, "TALB", {"Album 0"}, 0) + text_frame(3, "TRCK", {"1"}, 0), 0) + kAudio);
  return out;
}

TEST(Id3, ReadsPlainTagsWithoutTagLib) {
  for (const auto& bytes : plain_tags()) {
    bool read = false;
    EXPECT_TRUE(agrees(bytes, &read));
    // agrees also succeeds when the small reader declines, so without this check a reader that
    // declined everything would pass.
    EXPECT_TRUE(read);
  }
  // Fixed values guard against both readers being wrong in the same way. Of the two title strings
  // the first is kept, and 7/12 is split so that tracks is 12.
  Map m;
  ASSERT_TRUE(id3_tags(in_memory(full_tag(4, 1, "Nova")), m));
  EXPECT_EQ(std::get<std::string>(m.find("artist")->v), "Nova");
  EXPECT_EQ(std::get<std::string>(m.find("title")->v), "Live: Paris");
  EXPECT_EQ(std::get<std::string>(m.find("publisher")->v), "Quorum");
  EXPECT_EQ(std::get<double>(m.find("tracks")->v), 12);
}

TEST(Id3, ItemsAsTagLibSeesThem) {
  auto t3 = [](const char* id, std::initializer_list<std::string> v, int e = 0) { return text_frame(3, id, v, e); };
  auto t4 = [](const char* id, std::initializer_list<std::string> v, int e = 3) { return text_frame(4, id, v, e); };
  // Bodies with NULs inside are given an explicit length, since a plain literal would end at the
  // first one. Literals are split after a hex escape where the next letter could be read as
  // another hex digit, as in \x00 followed by B.
  const std::string cases[] = {
      tag(4, t4("TPE1", {""}) + t4("TPE1", {"Second frame"}) + t4("TIT2", {"", "Later string"})),
      tag(3, frame(3, "TPE1", std::string(1, '\0')) + t3("TPE1", {"After a frame of no strings"})),
      tag(4, t4("TYER", {"1975"}) + t4("TDRC", {"2001-02-03"})),
      tag(4, t4("TRDC", {"1980-05-06T07:08"}) + t4("TRCK", {"A1"}) + t4("TBPM", {"x"})),
      tag(3, t3("TIME", {"1200"}) + t3("TRDA", {"x"}) + t3("TDRC", {"2004-05-06"})),
      tag(3, t3("TIT2", {"   "}) + t3("TPE1", {"A"}) + t3("TCON", {"Rock", "(13)"})),
      tag(4, t4("TXXX", {"Replay", "gain"}) + t4("TXXX", {"", "empty description"}) + t4("TPE1", {"B"})),
      tag(3, frame(3, "TXXX", std::string("\0\0Replay\0gain", 13)) + t3("TPE1", {"C"})),
      tag(4, t4("TXXX", {"ALBUM ARTIST", "a"}) + t4("TXXX", {"Total Tracks", "9"}) + t4("TXXX", {"ORIGINALYEAR", "1"}) +
                 t4("TXXX", {"MusicBrainz Album Release Country", "GB"}) + t4("TXXX", {"RELEASEDATE", "2"}) +
                 t4("TXXX", {"TRACK", "3"}) + t4("TXXX", {"DISC", "4"}) + t4("TXXX", {"ENCODEDBY", "x"})),
      tag(4, frame(4, "TPE1", std::string("\x02\xFE\xFF\x00X", 5)) + t4("TIT2", {"BE with a kept mark"})),
      tag(4, frame(4, "TPE1", std::string("\x01\xFE\xFF\x00" "B\x00i\x00g", 10))),
      tag(4, t4("TPE1", {"\xEF\xBB\xBF" "UTF-8 mark"})),
      tag(4, frame(4, "TPE1", std::string("\x03" "ends in NULs\0\0\0", 16))),
      tag(4, frame(4, "ZZZZ", "x") + t4("TPE1", {"Unknown frame before"}) + frame(4, "COMM", "\x03" "eng\0comment")),
      tag(3, t3("TPE1", {"Short"}) + "123456789", 0),
      tag(4, t4("TPE1", {std::string(300, 'L')}) + t4("TIT2", {"After a long frame"})),
      tag(4, ""),
      // ID3v2.3's day and time, joined to the year where TagLib joins them.
      tag(3, t3("TYER", {"2004"}) + t3("TDAT", {"3112"})),
      tag(3, t3("TIME", {"2359"}, 1) + t3("TYER", {"2004"}, 1) + t3("TDAT", {"0102"}, 1) + t3("TIT2", {"t"})),
      tag(3, t3("TDRC", {"2004"}) + t3("TDAT", {"0102"}) + t3("TIME", {"12"})),
      tag(3, t3("TYER", {"2004", "2005"}) + t3("TDAT", {"0102"})),
      tag(3, t3("TYER", {"2004"}) + t3("TYER", {"2005"}) + t3("TDAT", {"0102"})),
      tag(3, t3("TYER", {"04"}) + t3("TDAT", {"0102"}) + t3("TDAT", {"0304"})),
      tag(3, t3("TYER", {"2004"}) + t3("TDAT", {"102"}) + t3("TIME", {"1200"}) + t3("TIME", {"1300"})),
      tag(3, t3("TDAT", {"0102"}) + t3("TIME", {"1200"})),
      tag(3, t3("TYER", {"2005"}) + frame(3, "TDAT", std::string("\x00" "0304\x00", 6)) +
                 frame(3, "TIME", std::string("\x03" "1\x00" "234", 6))),
      tag(3, t3("TYER", {"2005"}) + frame(3, "TDAT", std::string("\x03" "0304\x00\xC3\xA9", 8))),
      tag(2, text_frame(2, "TRD", {"2004-05-06"}, 0) + text_frame(2, "TXX", {"ARTISTS", "C"}, 0) +
                 text_frame(2, "TP1", {"D"}, 1) + text_frame(2, "TZZ", {"unknown"}, 0) + frame(2, "PIC", "x")),
      tag(2, text_frame(2, "TCO", {"Jazz"}, 0) + text_frame(2, "TAL", {""}, 0) + text_frame(2, "TAL", {"E"}, 0)),
  };
  for (const auto& c : cases) {
    bool read = false;
    // Each of these must be read by the small reader itself; agreement by declining is not enough
    // here.
    EXPECT_TRUE(agrees(c + kAudio, &read));
    EXPECT_TRUE(read);
  }
}

TEST(Id3, DeclinesWhatTagLibReadsItsOwnWay) {
  auto t3 = [](const char* id, std::initializer_list<std::string> v, int e = 0) { return text_frame(3, id, v, e); };
  auto t4 = [](const char* id, std::initializer_list<std::string> v, int e = 3) { return text_frame(4, id, v, e); };
  // Seventeen bytes: a ten-byte frame header, the encoding byte and six letters. One case below
  // overwrites the size in bytes 4 to 7 with 200, far past the tag's end. Another adds 100 bytes,
  // so the header states 117, and then cuts the file at 40.
  const std::string plain = t4("TPE1", {"Artist"});
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"unsynchronised", tag(3, t3("TPE1", {"A"}), 0, '\x80')},
      {"extended header", tag(4, plain, 0, '\x40')},
      {"footer", tag(4, plain, 0, '\x10')},
      {"ID3v2.1", tag(1, std::string("TT2\x00\x00\x05\x00" "abcd", 11))},
      {"ID3v2.2 date apart from the year", tag(2, text_frame(2, "TYE", {"2004"}, 0) + text_frame(2, "TDA", {"3112"}, 0))},
      {"ID3v2.2 genre number", tag(2, text_frame(2, "TCO", {"(17)"}, 0))},
      {"compressed frame", tag(3, frame(3, "TPE1", std::string("\x00\x00\x00\x05x\x9c", 6), '\x80'))},
      {"data length indicator", tag(4, frame(4, "TPE1", std::string("\x00\x00\x00\x02\x03" "A", 6), '\x01'))},
      {"day in UTF-16 ending in a NUL", tag(3, t3("TYER", {"2004"}) + frame(3, "TDAT", std::string("\x01\xFF\xFE" "3\0" "1\0" "1\0" "2\0\0\0", 13)))},
      {"time in an unknown encoding", tag(3, t3("TYER", {"2004"}) + t3("TDAT", {"3112"}) + frame(3, "TIME", "\x07" "1200"))},
      {"genre reference", tag(3, t3("TCON", {"(13)"}))},
      {"genre number", tag(4, t4("TCON", {"13"}))},
      {"user item named TRACKTOTAL", tag(4, t4("TXXX", {"tracktotal", "14"}))},
      {"user item named ARTIST", tag(3, t3("TXXX", {"ARTIST", "B"}, 1))},
      // TagLib skips the empty first string: this one's description is TRACKTOTAL.
      {"user item named after an empty string", tag(3, frame(3, "TXXX", std::string("\0\0TRACKTOTAL\0\0" "6", 15)))},
      {"UTF-16 without a mark", tag(3, frame(3, "TPE1", std::string("\x01" "H\x00i\x00", 5)))},
      {"mark lent to a later string", tag(3, frame(3, "TPE1", std::string("\x01\x00\x00\xFF\xFEH\x00", 7)))},
      {"lone surrogate", tag(4, frame(4, "TPE1", std::string("\x02\xD8\x00\x00" "A", 5)))},
      {"invalid UTF-8", tag(4, frame(4, "TPE1", "\x03" "ab\xFF" "cd"))},
      {"U+FFFF", tag(4, t4("TPE1", {"\xEF\xBF\xBF"}))},
      {"unknown encoding", tag(4, frame(4, "TPE1", "\x09" "abc"))},
      {"frame beyond the tag", tag(4, plain.substr(0, 4) + syncsafe(200) + plain.substr(8), 0)},
      {"empty frame", tag(4, frame(4, "TPE1", "") + plain)},
      {"lower-case frame id", tag(4, frame(4, "tpe1", "\x03x") + plain)},
      {"tag beyond the file", tag(4, plain + std::string(100, 'x'), 0).substr(0, 40)},
      {"FLAC behind the tag", tag(3, t3("TPE1", {"F"})) + "fLaC" + std::string(40, '\0')},
      {"no tag", kAudio},
  };
  for (const auto& c : cases) {
    Map m;
    // Calls the small reader directly, because agrees would accept a tag that was read as well as
    // one that was declined.
    EXPECT_FALSE(id3_tags(in_memory(c.bytes), m)) << c.what;
    EXPECT_TRUE(m.items.empty()) << c.what;
  }
}

// Damaged and cut copies, deterministically. Returns how many the small reader read.
int mutants(const std::string& bytes, size_t span, int count, uint32_t seed, const std::string& what) {
  // The standard fixes the output of mt19937 for a given seed, but the draws run on from one copy
  // to the next. To reproduce mutant i, run the loop from the start with the same seed.
  std::mt19937 rng(seed);
  int read = 0;
  for (int i = 0; i < count; ++i) {
    std::string b = testing::damaged(bytes, span, rng);
    // Every eighth copy, starting with the first, is also cut to a length from 0 up to and
    // including span, or up to its own size if that is smaller. Of 150 copies, 19 are cut.
    if (i % 8 == 0) b.resize(rng() % (std::min(span, b.size()) + 1));
    bool ours = false;
    EXPECT_TRUE(agrees(b, &ours)) << what << ", mutant " << i;
    read += ours;
  }
  return read;
}

TEST(Id3, AgreesWithTagLibOnDamagedCopies) {
  uint32_t seed = 0;
  int read = 0, total = 0;
  for (const auto& bytes : plain_tags()) {
    ++seed;
    // The span covers the whole tag and the first eight bytes behind it, so damage can also reach
    // what the reader sees just after the tag. The seed doubles as the tag's position in
    // plain_tags, counted from 1, and so names the tag in a failure.
    read += mutants(bytes, bytes.size() - kAudio.size() + 8, 150, seed, "tag " + std::to_string(seed));
    total += 150;
  }
  // With 58 tags and 150 copies each, more than 2175 of the 8700 must be read; otherwise the
  // agreement would mostly rest on declining.
  EXPECT_GT(read, total / 4);  // most damage leaves a tag the small reader still reads
}

TEST(Id3, ReadsTagsBeyondWhatIsReadAhead) {
  testing::TempDir dir;
  // The picture alone is longer than Source::kHead, so the artist frame behind it lies outside the
  // head of the file and has to be fetched separately.
  const std::string bytes = tag(3, frame(3, "APIC", std::string(Source::kHead + 1000, 'p')) +
                                       text_frame(3, "TPE1", {"After the picture"}, 1)) + kAudio;
  testing::write_file(dir / "big.mp3", bytes);
  auto s = open_source(dir / "big.mp3");
  ASSERT_TRUE(s);
  bool read = false;
  EXPECT_TRUE(agrees(*s, &read));
  EXPECT_TRUE(read);
  Map m;
  id3_tags(*s, m);
  EXPECT_EQ(std::get<std::string>(m.find("artist")->v), "After the picture");
}

// Tags the small reader leaves to TagLib, where TagLib alone would lose items: mended before
// (an extended header made it stop short of the last frame) or after (ID3v2.2's day of the year).
TEST(Id3, WhatTagLibWouldMisreadIsMended) {
  static const auto* taglib = platform::plugin_table<AudioPlugin>("audio");
  ASSERT_TRUE(taglib);
  // Runs only the plugin, without the small reader, so the results below show what the plugin
  // delivers by itself.
  auto read = [&](const std::string& bytes) {
    Map m;
    taglib->audio(in_memory(bytes + kAudio), m, AudioProperties::Skip);
    return m;
  };
  // Indexed by version minus 3. The two versions count differently: the size 6 in ID3v2.3 leaves
  // out its own four bytes, ten in all, while the 12 in ID3v2.4 includes them.
  const std::string extended[] = {
      testing::media::be32(6) + std::string(6, '\0'),                // 2.3: flags and padding size
      syncsafe(12) + "\x01\x20\x05" + std::string(5, '\x01'),        // 2.4: with a CRC
  };
  for (int version : {3, 4}) {
    const std::string frames = extended[version - 3] + text_frame(version, "TIT2", {"Druids"}, 0) +
                               text_frame(version, "TRCK", {"03"}, 0);
    // The flag 0x40 announces the extended header. There is no padding, so the track frame ends
    // exactly at the tag's end, and a reader that stops short would lose it.
    Map m = read(tag(version, frames, 0, 0x40));
    // Stops the test if the item is missing, since find would then give no value to look into.
    ASSERT_TRUE(m.has("track")) << version;
    EXPECT_EQ(std::get<double>(m.find("track")->v), 3);
    EXPECT_EQ(std::get<std::string>(m.find("title")->v), "Druids");
  }
  Map m = read(tag(2, text_frame(2, "TYE", {"2010"}, 0) + text_frame(2, "TDA", {"0304"}, 0) + text_frame(2, "TRK", {"1"}, 0)));
  ASSERT_TRUE(m.has("recorded"));
  // TDA holds the day before the month: 0304 is 3 April, at midnight local time.
  EXPECT_EQ(std::get<Instant>(m.find("recorded")->v), from_local(2010, 4, 3, 0, 0, 0));
  EXPECT_EQ(std::get<double>(m.find("year")->v), 2010);
  // A day that is no DDMM leaves the year alone.
  m = read(tag(2, text_frame(2, "TYE", {"2010"}, 0) + text_frame(2, "TDA", {"3rd"}, 0)));
  EXPECT_FALSE(m.has("recorded"));
  EXPECT_EQ(std::get<double>(m.find("year")->v), 2010);
}

TEST(Id3, AgreesWithTagLibOnRealFiles) {
  fs::path root = corpus();
  // The corpus is optional; without it the test is reported as skipped, not as passed.
  if (!fs::exists(root)) GTEST_SKIP() << "no corpus at " << root;
  uint32_t seed = 100;
  for (auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::string bytes = testing::read_file(e.path());
    // Files that do not begin with an ID3v2 tag have nothing for this reader and are passed over.
    if (!bytes.starts_with("ID3")) continue;
    auto s = open_source(e.path());
    ASSERT_TRUE(s);
    EXPECT_TRUE(agrees(*s)) << e.path();
    // The real file has been compared in full by now. The copies keep only its head, which limits
    // the work per mutant, and since a tag may then reach past the bytes kept, the number read is
    // not checked.
    bytes.resize(std::min(bytes.size(), Source::kHead));
    (void)mutants(bytes, 2048, 100, ++seed, e.path().string());
  }
}

}  // namespace
}  // namespace vorl::meta
