// Audio properties and tags through the tag reader, on small hand-made files.
#include <gtest/gtest.h>

#include <bitset>

#include "media.h"
#include "meta/format.h"
#include "meta/readers.h"
#include "testing.h"

namespace vorl::meta {
namespace {

using namespace testing::media;

// Writes the bytes to a real file, runs the audio reader on it and keeps the resulting map. Values
// passed as start are in the map before the reader runs, as if an earlier reader had set them. The
// folder is a member, so the file lasts as long as the object.
struct Tagged {
  testing::TempDir dir;
  Map m;
  Tagged(const std::string& bytes, const char* name, Map start = {}) : m(std::move(start)) {
    testing::write_file(dir / name, bytes);
    audio(*open_source(dir / name), m);
  }
  // Returns the value as text, or nothing if the reader set none, so tests can tell a missing item
  // from an empty one. Only "recorded" gets a format, to show its date and time in full.
  std::optional<std::string> operator[](const char* token) const {
    const Val* v = m.find(token);
    if (!v) return std::nullopt;
    return format_value(token, std::string_view(token) == "recorded" ? "%F %T" : "", *v);
  }
};

TEST(Audio, Id3v2TagsAndMpegProperties) {
  testing::ScopedTz tz("Europe/Berlin");
  Tagged t(mp3({{"TPE1", "  Nova Lane  "}, {"TPE2", "Various Artists"}, {"TALB", "Night Drive (Deluxe)"},
                {"TIT2", "Live: Paris"}, {"TCON", "Synthwave"}, {"TCOM", "Ana Compositor"},
                {"TPUB", "Quorum Records"}, {"TRCK", "7/12"}, {"TPOS", "1/2"}, {"TBPM", "127.6"},
                {"TDRC", "1999-12-31T23:00"}}),
           "song.mp3");
  EXPECT_EQ(t["artist"], "Nova Lane");
  EXPECT_EQ(t["albumartist"], "Various Artists");
  EXPECT_EQ(t["album"], "Night Drive (Deluxe)");
  EXPECT_EQ(t["title"], "Live: Paris");
  EXPECT_EQ(t["genre"], "Synthwave");
  EXPECT_EQ(t["composer"], "Ana Compositor");
  EXPECT_EQ(t["publisher"], "Quorum Records");
  EXPECT_EQ(t["track"], "7");
  EXPECT_EQ(t["tracks"], "12");
  EXPECT_EQ(t["disc"], "1");
  EXPECT_EQ(t["discs"], "2");
  EXPECT_EQ(t["bpm"], "128");
  EXPECT_EQ(t["year"], "1999");
  EXPECT_EQ(t["recorded"], "1999-12-31 00\uA78900\uA78900");  // local midnight of the tag's date
  EXPECT_EQ(t["bitrate"], "128");
  EXPECT_EQ(t["samplerate"], "44100");
  EXPECT_EQ(t["channels"], "1");
  // 20 frames of 417 bytes at 128 kbit/s last 0.521 s (to the millisecond), shown rounded.
  EXPECT_DOUBLE_EQ(std::get<double>(t.m.find("duration")->v), 0.521);
  EXPECT_EQ(t["duration"], "0m01s");

  // A file larger than what is read ahead is read from disk.
  Tagged large(mp3({{"TPE1", "Nova Lane"}}, 400), "large.mp3");
  EXPECT_EQ(large["artist"], "Nova Lane");
  EXPECT_EQ(large["duration"], "0m10s");  // 400 frames of 1152 samples at 44.1 kHz
}

// A frame of size 0 (some writers leave empty ones) costs only itself: the frames after it are read,
// and the properties, which lie after the tag, are not moved.
TEST(Audio, EmptyFramesCostOnlyThemselves) {
  for (int audio_frames : {20, 400}) {  // read ahead whole, and read from disk
    std::string bytes = mp3({{"TPE1", "Nova Lane"}, {"TIT2", "Night Drive"}}, audio_frames);
    const uint32_t tag = (bytes[6] << 21) | (bytes[7] << 14) | (bytes[8] << 7) | bytes[9];
    bytes.insert(10, std::string("TENC") + std::string(6, '\0') + "TCOP" + std::string(6, '\0'));
    bytes.replace(6, 4, syncsafe(tag + 20));
    Tagged t(bytes, "song.mp3");
    EXPECT_EQ(t["artist"], "Nova Lane");
    EXPECT_EQ(t["title"], "Night Drive");
    EXPECT_EQ(t["bitrate"], "128");
    EXPECT_EQ(t["duration"], audio_frames == 20 ? "0m01s" : "0m10s");
  }
}

// An "Info" header marks a constant rate: the frames' own rate, not the header's counts divided
// (which here say one frame of all the bytes).
TEST(Audio, ConstantRateMp3) {
  std::string bytes = mp3({{"TIT2", "Info"}}, 20);
  const size_t frame = bytes.find("\xFF\xFB\x90\xC0");
  bytes.replace(frame + 4 + 17, 16, "Info" + be32(3) + be32(1) + be32(417 * 20));
  Tagged t(bytes, "song.mp3");
  EXPECT_EQ(t["bitrate"], "128");
}

TEST(Audio, NumberItems) {
  // A null pointer means the item must be missing, not empty. Leading zeros, an exponent and a
  // trailing dot are read as numbers, so "2e1" gives 20. "A1" and "inf" give nothing, and in
  // "-3.5/x" the bad total does not spoil the track.
  struct Row {
    const char* trck;
    const char* track;
    const char* tracks;
  } rows[] = {{"03", "3", nullptr}, {"A1", nullptr, nullptr}, {" 4 / 9 ", "4", "9"}, {"2e1", "20", nullptr},
              {"-3.5/x", "-3.5", nullptr}, {"inf", nullptr, nullptr}, {"1.", "1", nullptr}};
  for (const auto& r : rows) {
    Tagged t(mp3({{"TIT2", "x"}, {"TRCK", r.trck}}), "song.mp3");
    EXPECT_EQ(t["track"], r.track ? std::optional<std::string>(r.track) : std::nullopt) << r.trck;
    EXPECT_EQ(t["tracks"], r.tracks ? std::optional<std::string>(r.tracks) : std::nullopt) << r.trck;
  }
}

TEST(Audio, VorbisCommentsInFlac) {
  testing::ScopedTz tz("Europe/Berlin");
  Tagged t(flac({"ARTIST=Nova Lane", "ARTIST=Second Artist", "TITLE=Night Drive", "TRACKNUMBER=07",
                 "TRACKTOTAL=12", "DISCNUMBER=1", "DISCTOTAL=2", "BPM=127.5", "YEAR=2001",
                 "DATE=1999-12-31T23:00", "LABEL=Quorum Records", "ORGANIZATION=Other Records", "GENRE=  "}),
           "song.flac");
  EXPECT_EQ(t["artist"], "Nova Lane");
  EXPECT_EQ(t["track"], "7");
  EXPECT_EQ(t["tracks"], "12");
  EXPECT_EQ(t["discs"], "2");
  EXPECT_EQ(t["bpm"], "128");  // halves away from zero
  EXPECT_EQ(t["year"], "2001");  // the year item before the date
  EXPECT_EQ(t["recorded"], "1999-12-31 00\uA78900\uA78900");
  EXPECT_EQ(t["publisher"], "Quorum Records");  // the label when there is no publisher
  EXPECT_EQ(t["genre"], std::nullopt);
  EXPECT_EQ(t["samplerate"], "44100");
  EXPECT_EQ(t["channels"], "2");
  EXPECT_EQ(t["duration"], "0m10s");
  Tagged organization(flac({"ORGANIZATION=Sony Music Records"}), "song.flac");
  EXPECT_EQ(organization["publisher"], "Sony Music Records");  // Vorbis's name for the label
}

TEST(Audio, RawAacStreams) {
  Tagged plain(testing::media::adts(100), "a.aac");
  EXPECT_EQ(plain["duration"], "0m02s");
  EXPECT_EQ(std::get<double>(plain.m.find("duration")->v), 102400.0 / 44100);
  EXPECT_EQ(plain["samplerate"], "44100");
  EXPECT_EQ(plain["channels"], "2");
  EXPECT_EQ(plain["bitrate"], "69");
  // Behind an ID3v2 tag, and longer than the frames measured.
  Tagged tagged(mp3({{"TIT2", "Tagged"}}, 0) + testing::media::adts(1000), "b.aac");
  EXPECT_EQ(tagged["title"], "Tagged");
  EXPECT_EQ(tagged["duration"], "0m23s");
  EXPECT_EQ(tagged["bitrate"], "69");
  // One sync word is not a stream.
  Tagged stray(testing::media::adts(1) + "and then something else", "c.aac");
  EXPECT_FALSE(stray.m.has("samplerate"));
  // ADIF: one header for the stream. Variable rate of 128 kbit/s, one program at 48 kHz (rate index
  // 3) with a channel pair; 4,000 bytes last 0.25 s.
  std::string bits = "000" "1" + std::bitset<23>(128000).to_string() + "0000" + "0000" "01" "0011" "0001" "0000" "0000" "00" +
                     "000" "0000" "0" "0" "0" + "1" "0000";
  bits.resize((bits.size() + 7) / 8 * 8, '0');
  std::string adif = "ADIF";
  for (size_t i = 0; i < bits.size(); i += 8) adif += char(std::stoi(bits.substr(i, 8), nullptr, 2));
  adif.resize(4000, '\0');
  Tagged header(adif, "d.aac");
  EXPECT_EQ(std::get<double>(header.m.find("duration")->v), 0.25);
  EXPECT_EQ(header["bitrate"], "128");
  EXPECT_EQ(header["samplerate"], "48000");
  EXPECT_EQ(header["channels"], "2");
  Tagged cut(adif.substr(0, 9), "e.aac");
  EXPECT_FALSE(cut.m.has("samplerate"));
}

TEST(Audio, MovieDateWinsAndContentDecides) {
  Map start;
  start.set("recorded", Val{Instant{86400, 0}});
  Tagged t(flac({"DATE=1999-12-31"}), "song.flac", start);
  // The seconds are compared directly because no time zone is fixed in this test, and formatted
  // text would depend on the machine.
  EXPECT_EQ(std::get<Instant>(t.m.find("recorded")->v).secs, 86400);
  // An MP3 named as an M4A is read as what it is.
  Tagged misnamed(mp3({{"TIT2", "Still read"}}), "song.m4a");
  EXPECT_EQ(misnamed["title"], "Still read");
  Tagged junk("this is no audio file at all", "song.mp3");
  // The map began empty, so this shows that the reader added nothing at all.
  EXPECT_TRUE(junk.m.items.empty());
  Tagged date_only(flac({"DATE=19"}), "short.flac");
  // "19" is too short to be a four-digit year, so no year is set.
  EXPECT_EQ(date_only["year"], std::nullopt);
}

}  // namespace
}  // namespace vorl::meta
