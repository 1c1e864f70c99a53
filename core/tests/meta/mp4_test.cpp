// The MP4 box reader on movies built box by box.
#include <gtest/gtest.h>

#include "fields_line.h"
#include "media.h"
#include "meta/readers.h"
#include "testing.h"

namespace vorl::meta {
namespace {

using namespace testing::media;

constexpr uint64_t k2026 = 2082844800ull + 1790510591;  // 2026-09-27 12:03:11 UTC, counted from 1904

std::string ftyp() { return box("ftyp", "qt  " + std::string(4, '\0') + "qt  "); }

std::string shown(const std::string& bytes) {
  testing::TempDir dir;
  testing::write_file(dir / "clip.mov", bytes);
  Map m;
  mp4(*open_source(dir / "clip.mov"), m);
  return testing::fields_line(m, {"duration", "recorded", "width", "height"}, "%F %T");
}

TEST(Mp4, MovieAndTrackHeaders) {
  testing::ScopedTz tz("UTC");
  std::string audio = box("trak", box("tkhd", tkhd(0, 0, 0)));
  std::string video = box("trak", box("tkhd", tkhd(0, 320, 240)));
  EXPECT_EQ(shown(ftyp() + box("moov", box("mvhd", mvhd(0, k2026, 600, 111000)) + audio + video)),
            "185 2026-09-27 12\uA78903\uA78911 320 240");
  // Version 1 headers: 64-bit times, sizes at bytes 88 and 92.
  EXPECT_EQ(shown(ftyp() + box("moov", box("mvhd", mvhd(1, 4621739400ull, 1000, 2500)) +
                                          box("trak", box("tkhd", tkhd(1, 96, 64))))),
            "2.5 2050-06-15 08\uA78930\uA78900 96 64");
  // No creation time, no time scale: neither value.
  EXPECT_EQ(shown(box("moov", box("mvhd", mvhd(0, 0, 0, 5)))), "- - - -");
  // The first track with a size wins.
  EXPECT_EQ(shown(box("moov", box("trak", box("tkhd", tkhd(0, 64, 48))) + video)), "- - 64 48");
}

TEST(Mp4, WalksTopLevelBoxes) {
  testing::ScopedTz tz("UTC");
  std::string moov = box("moov", box("mvhd", mvhd(0, 0, 10, 20)));
  // A 64-bit media box ahead of the movie box.
  std::string large = be32(1) + "mdat" + be64(16 + 100) + std::string(100, 'x');
  EXPECT_EQ(shown(ftyp() + large + moov), "2 - - -");
  EXPECT_EQ(shown(ftyp() + box("free", "") + moov), "2 - - -");
  // Only the first movie box counts.
  EXPECT_EQ(shown(moov + box("moov", box("mvhd", mvhd(0, 0, 10, 50)))), "2 - - -");
  // A box that extends to the end of the file hides everything after it.
  EXPECT_EQ(shown(ftyp() + be32(0) + "mdat" + moov), "- - - -");
  // Sizes that cannot be: smaller than the header, past the end, a movie box above 64 MiB.
  EXPECT_EQ(shown(ftyp() + be32(4) + "free" + moov), "- - - -");
  EXPECT_EQ(shown(moov.substr(0, moov.size() - 1)), "- - - -");
  EXPECT_EQ(shown(be32(70000000) + "moov" + moov.substr(8)), "- - - -");
  // Child boxes that do not fit end the list, keeping what came before.
  EXPECT_EQ(shown(box("moov", box("mvhd", mvhd(0, 0, 10, 20)) + be32(3) + "trak")), "2 - - -");
  EXPECT_EQ(shown(box("moov", box("mvhd", std::string(6, '\0')))), "- - - -");
  EXPECT_EQ(shown(""), "- - - -");
}

// A sound track's first sample entry gives rate and channels, its sample sizes over its length the
// bit rate, whatever the codec (here AC-3, which TagLib does not read), unless the codec declares it.
TEST(Mp4, SoundTrack) {
  auto read = [](const std::string& handler, const std::string& config, const std::string& type = "ac-3") {
    std::string hdlr = box("hdlr", std::string(8, '\0') + handler + std::string(12, '\0'));
    std::string mdhd = box("mdhd", std::string(12, '\0') + be32(48000) + be32(96000));  // 2 s
    std::string entry = box(type, std::string(6, '\0') + be16(1) + std::string(8, '\0') + be16(2) + be16(16) +
                                        std::string(4, '\0') + be32(48000u << 16) + config);
    std::string stsd = box("stsd", std::string(4, '\0') + be32(1) + entry);
    std::string stsz = box("stsz", std::string(4, '\0') + be32(0) + be32(2) + be32(16000) + be32(17000));
    std::string trak = box("trak", box("mdia", hdlr + mdhd + box("minf", box("stbl", stsd + stsz))));
    testing::TempDir dir;
    testing::write_file(dir / "song.m4a", ftyp() + box("moov", trak));
    Map m;
    mp4(*open_source(dir / "song.m4a"), m);
    return testing::fields_line(m, {"samplerate", "channels", "bitrate"}, "");
  };
  EXPECT_EQ(read("soun", ""), "48000 2 132");  // 33,000 bytes in 2 s
  // dac3: the bit rate code in bits 14-18 (01000: 128 kbit/s).
  EXPECT_EQ(read("soun", box("dac3", std::string{char(0x10), char(0x01), char(0x00)})), "48000 2 128");
  EXPECT_EQ(read("vide", ""), "- - -");
  // AAC: the rate of the decoder configuration in esds (an ES_Descriptor holding a
  // DecoderConfigDescriptor holding the AudioSpecificConfig), not the entry's 48000.
  auto esds = [](const std::string& config) {
    const std::string dsi = "\x05" + std::string(1, char(config.size())) + config;
    const std::string dcd = "\x04" + std::string(1, char(13 + dsi.size())) + "\x40\x15" + std::string(11, '\0') + dsi;
    const std::string es = "\x03" + std::string(1, char(3 + dcd.size())) + std::string(3, '\0') + dcd;
    return box("esds", std::string(4, '\0') + es);
  };
  const std::pair<std::string, std::string> kConfigs[] = {
      {"\x12\x88", "32000 2 132"},                  // AAC LC at 32 kHz
      {"\x13\x88\x56\xE5\xA5\x48", "44100 2 132"},  // 22,050 Hz and SBR signalled after it: 44,100
      {"\x2B\x8A\x10", "44100 2 132"},              // SBR as the object type, with its own rate
      {"\x17\x88", "48000 2 132"},                  // rate index 14 is reserved: the entry's
      {std::string("\x17\x80\0\0\x08", 5), "48000 2 132"},  // an explicit rate of 0: the entry's
  };
  for (const auto& [config, want] : kConfigs) EXPECT_EQ(read("soun", esds(config), "mp4a"), want) << want;
  EXPECT_EQ(read("soun", esds("\x12\x88").substr(0, 20), "mp4a"), "48000 2 132");  // cut short
}

}  // namespace
}  // namespace vorl::meta
