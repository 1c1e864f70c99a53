// The header readers of RIFF (WAV, RF64, AVI), AIFF, Matroska, Ogg, ASF and transport streams, on files built
// chunk by chunk, whole and cut short.
#include <gtest/gtest.h>

#include <bit>

#include "differential.h"
#include "fields_line.h"
#include "media.h"
#include "meta/readers.h"
#include "testing.h"

namespace vorl::meta {
namespace {

using namespace testing::media;

std::string chunk(const std::string& id, const std::string& body) {
  return id + le32(uint32_t(body.size())) + body + (body.size() % 2 ? std::string(1, '\0') : "");
}
std::string be_chunk(const std::string& id, const std::string& body) { return id + be32(uint32_t(body.size())) + body; }
std::string le64(uint64_t v) { return le32(uint32_t(v)) + le32(uint32_t(v >> 32)); }
std::string wave_format(uint16_t channels, uint32_t rate, uint16_t bits) {
  return le16(1) + le16(channels) + le32(rate) + le32(rate * channels * bits / 8) + le16(channels * bits / 8) + le16(bits);
}

// What the readers found, as "duration bitrate samplerate channels width height recorded".
std::string shown(const std::string& bytes) {
  Source s = testing::in_memory(bytes, "clip");
  Map m;
  (void)(riff(s, m) || matroska(s, m) || ogg(s, m, AudioProperties::Read) || flac_info(s, m) || mpeg_ts(s, m) || asf(s, m));
  return testing::fields_line(m, {"duration", "bitrate", "samplerate", "channels", "width", "height", "recorded"}, "%FT%T");
}

std::string wav(const std::string& chunks) { return "RIFF" + le32(uint32_t(chunks.size() + 4)) + "WAVE" + chunks; }

TEST(StreamHeaders, Wave) {
  const std::string fmt = chunk("fmt ", wave_format(2, 44100, 16));
  EXPECT_EQ(shown(wav(fmt + chunk("data", std::string(17640, '\0')))), "0.1 1411.2 44100 2 - - -");
  // A chunk of size 0 before the format, and a data size of 0 (written as a stream): the rest of the file.
  EXPECT_EQ(shown(wav(chunk("junk", "") + fmt + "data" + le32(0) + std::string(1764, '\0'))), "0.01 1411.2 44100 2 - - -");
  // RF64: the sizes in the ds64 chunk.
  std::string ds64 = chunk("ds64", le64(0) + le64(9600) + le64(2400) + le32(0));
  std::string rf64 = "RF64" + le32(0xFFFFFFFF) + "WAVE" + ds64 + chunk("fmt ", wave_format(2, 48000, 16)) + "data" +
                     le32(0xFFFFFFFF) + std::string(9600, '\0');
  EXPECT_EQ(shown(rf64), "0.05 1536 48000 2 - - -");
}

TEST(StreamHeaders, Aiff) {
  // 44100 Hz as an 80-bit extended number.
  const std::string rate = std::string("\x40\x0E\xAC\x44", 4) + std::string(6, '\0');
  const std::string comm = be16(1) + be32(22050) + be16(24) + rate;
  EXPECT_EQ(shown("FORM" + be32(0) + "AIFF" + be_chunk("COMM", comm) + be_chunk("SSND", std::string(16, '\0'))),
            "0.5 1058.4 44100 1 - - -");
  // AIFF-C compressed: the bit rate from the size of the sound.
  EXPECT_EQ(shown("FORM" + be32(0) + "AIFC" + be_chunk("COMM", comm + "ima4") + be_chunk("SSND", std::string(8000, '\0'))),
            "0.5 128 44100 1 - - -");
}

TEST(StreamHeaders, Avi) {
  std::string avih = le32(40000) + std::string(12, '\0') + le32(50) + std::string(12, '\0') + le32(320) + le32(240);
  auto strh = [](const std::string& type, uint32_t scale, uint32_t rate, uint32_t length) {
    return chunk("strh", type + std::string(16, '\0') + le32(scale) + le32(rate) + le32(0) + le32(length));
  };
  std::string audio = chunk("strf", le16(1) + le16(1) + le32(32000) + le32(64000));
  std::string hdrl = "hdrl" + chunk("avih", avih) + chunk("LIST", "strl" + strh("vids", 1, 25, 75)) +
                     chunk("LIST", "strl" + strh("auds", 1, 32000, 0) + audio);
  std::string body = "AVI " + chunk("LIST", hdrl) + chunk("LIST", "movi" + std::string(64, '\0'));
  // The video stream's length (75 frames at 25 a second) before the main header's 50 frames of 40 ms.
  EXPECT_EQ(shown("RIFF" + le32(uint32_t(body.size())) + body), "3 512 32000 1 320 240 -");
}

// An EBML element with a one-byte ID or a longer one, and a size in eight bytes.
std::string ebml(uint32_t id, const std::string& body) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8)
    if ((id >> shift) != 0) out += char((id >> shift) & 0xFF);
  return out + "\x01" + std::string(7, '\0').substr(0, 3) + be32(uint32_t(body.size())) + body;
}
std::string ebml_uint(uint32_t id, uint64_t v) { return ebml(id, be64(v)); }
std::string ebml_double(uint32_t id, double v) { return ebml_uint(id, std::bit_cast<uint64_t>(v)); }

TEST(StreamHeaders, Matroska) {
  testing::ScopedTz utc("UTC");
  std::string header = ebml(0x1A45DFA3, ebml(0x4282, "webm"));
  std::string info = ebml(0x1549A966, ebml_uint(0x2AD7B1, 1000000) + ebml(0x4489, be32(std::bit_cast<uint32_t>(1500.0f))) +
                                          ebml_uint(0x4461, 1'000'000'000ull * 86400));
  std::string video = ebml(0xAE, ebml_uint(0x83, 1) + ebml(0xE0, ebml_uint(0xB0, 64) + ebml_uint(0xBA, 48)));
  std::string audio = ebml(0xAE, ebml_uint(0x83, 2) + ebml(0xE1, ebml_double(0xB5, 48000) + ebml_uint(0x9F, 2)));
  std::string cluster = ebml(0x1F43B675, std::string(100, '\0'));
  std::string file = header + ebml(0x18538067, ebml(0x114D9B74, "") + info + ebml(0x1654AE6B, video + audio) + cluster);
  EXPECT_EQ(shown(file), "1.5 - 48000 2 64 48 2001-01-02T00\uA78900\uA78900");
  // A segment of unknown size (a live stream).
  std::string live = header + "\x18\x53\x80\x67\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF" + info + ebml(0x1654AE6B, video);
  EXPECT_EQ(shown(live), "1.5 - - - 64 48 2001-01-02T00\uA78900\uA78900");
}

// An Ogg page of one packet (shorter than 255 bytes).
std::string page(uint8_t type, uint64_t granule, uint32_t serial, const std::string& packet) {
  return "OggS" + std::string(1, '\0') + char(type) + le64(granule) + le32(serial) + le32(0) + le32(0) + "\x01" +
         char(packet.size()) + packet;
}

TEST(StreamHeaders, Ogg) {
  const std::string vorbis = "\x01vorbis" + le32(0) + "\x02" + le32(44100) + le32(0) + le32(128000) + le32(0) + "\xB8\x01";
  const std::string theora = "\x80theora\x03\x02\x01" + be16(4) + be16(3) + std::string("\0\0\x40\0\0\x30", 6) + std::string(8, '\0');
  // Theora first, then its Vorbis sound; the length from the sound's last page.
  std::string file = page(2, 0, 7, theora) + page(2, 0, 9, vorbis) + page(0, 0, 9, "\x03vorbis") +
                     page(0, 88200, 9, "x") + page(4, 999999, 7, "y");
  EXPECT_EQ(shown(file), "2 128 44100 2 64 48 -");
  // The sound's comments, which the tag reader does not read in a file of several streams.
  const std::string tags = "\x03vorbis" + le32(3) + "abc" + le32(2) + le32(19) + "title=Paper Lights " + le32(11) + "ARTIST=Nova";
  Source s = testing::in_memory(page(2, 0, 7, theora) + page(2, 0, 9, vorbis) + page(0, 0, 9, tags) + page(4, 88200, 9, "x"),
                                "clip.ogv");
  Map m;
  ASSERT_TRUE(ogg(s, m, AudioProperties::Skip));
  EXPECT_EQ(std::get<std::string>(m.find("title")->v), "Paper Lights");
  EXPECT_EQ(std::get<std::string>(m.find("artist")->v), "Nova");
  const std::string opus = "OpusHead\x01\x02" + le16(312) + le32(44100) + le16(0) + std::string(1, '\0');
  EXPECT_EQ(shown(page(2, 0, 1, opus) + page(4, 48312, 1, "z")), "1 - 48000 2 - - -");
}

TEST(StreamHeaders, Flac) {
  // 10 s at 44.1 kHz; 5,000 bytes of frames after the metadata give 4 kbit/s, behind an ID3v2 tag too.
  const std::string stream = flac({"TITLE=x"}) + std::string(5000, '\0');
  EXPECT_EQ(shown(stream), "10 4 44100 2 - - -");
  EXPECT_EQ(shown(mp3({{"TIT2", "x"}}, 0) + stream), "10 4 44100 2 - - -");
}

// A transport packet starting a PES packet of stream `id` with a presentation time.
std::string ts_packet(unsigned pid, unsigned id, uint64_t pts, const std::string& payload = "") {
  std::string pes = std::string("\0\0\x01", 3) + char(id) + be16(0) + "\x80\x80\x05" +
                    char(0x21 | (pts >> 29 & 0x0E)) + char(pts >> 22) + char(pts >> 14 | 1) + char(pts >> 7) + char(pts << 1 | 1) +
                    payload;
  std::string p = "\x47" + std::string{char(0x40 | pid >> 8), char(pid & 0xFF), char(0x10)} + pes;
  return p + std::string(188 - p.size(), '\xFF');
}

TEST(StreamHeaders, TransportStreams) {
  // Video from 1 s to 3 s, sound from 1 s to 2.5 s; other packets between.
  std::string ts = ts_packet(0x100, 0xE0, 90000) + ts_packet(0x101, 0xC0, 90000) + std::string(188 * 400, '\0');
  for (size_t i = 188 * 2; i < ts.size(); i += 188) ts[i] = '\x47';  // packets without a payload start
  ts += ts_packet(0x101, 0xC0, 225000) + ts_packet(0x100, 0xE0, 270000);
  EXPECT_EQ(shown(ts), "2 - - - - - -");
  // M2TS: a time code of 4 bytes before each packet.
  std::string m2ts;
  for (size_t i = 0; i < ts.size(); i += 188) m2ts += std::string(4, '\0') + ts.substr(i, 188);
  EXPECT_EQ(shown(m2ts), "2 - - - - - -");

  // A clip with one presentation time a stream spans from the sound's (0.5 s) to the picture's
  // (0.58 s); the sound's first frame header gives its rate and channels.
  const std::pair<std::string, std::string> kSounds[] = {
      {std::string("\x0B\x77\0\0\x18\x40\x43\xFE", 8), "0.08 - 48000 2 - - -"},  // AC-3 stereo
      {std::string("\x0B\x77\0\0\x58\x40\xF9\x70", 8), "0.08 - 44100 6 - - -"},  // AC-3 5.1
      {std::string("\xFF\xF1\x50\x80\0\x1F\xFC", 7), "0.08 - 44100 2 - - -"},     // AAC in ADTS
      {std::string("\xFF\xFB\x90\xC0", 4), "0.08 - 44100 1 - - -"},                 // MPEG-1 layer III, mono
      {std::string("\xFF\xF3\x94\x40", 4), "0.08 - 24000 2 - - -"},                 // MPEG-2 layer III
  };
  for (const auto& [header, want] : kSounds)
    EXPECT_EQ(shown(ts_packet(0x1100, 0xC0, 45000, header) + ts_packet(0x1011, 0xE0, 52200)), want) << want;
}

// An ASF header object holding the given objects.
std::string asf_header(const std::string& objects, int count) {
  return std::string("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16) +
         le64(30 + objects.size()) + le32(uint32_t(count)) + "\x01\x02" + objects;
}
// A stream properties object of a stream of the given type with its own data.
std::string asf_stream(const std::string& type, const std::string& data) {
  std::string body = type + std::string(16, '\0') + le64(0) + le32(uint32_t(data.size())) + le32(0) + le16(1) + le32(0) + data;
  return std::string("\x91\x07\xDC\xB7\xB7\xA9\xCF\x11\x8E\xE6\x00\xC0\x0C\x20\x53\x65", 16) + le64(24 + body.size()) + body;
}

TEST(StreamHeaders, Asf) {
  const std::string audio("\x40\x9E\x69\xF8\x4D\x5B\xCF\x11\xA8\xFD\x00\x80\x5F\x5C\x44\x2B", 16);
  const std::string video("\xC0\xEF\x19\xBC\x4D\x5B\xCF\x11\xA8\xFD\x00\x80\x5F\x5C\x44\x2B", 16);
  // WMA at 22,050 Hz, stereo, 2,501 bytes a second; the picture's stream after it is no sound.
  const std::string sound = asf_stream(audio, le16(0x161) + le16(2) + le32(22050) + le32(2501) + le16(929) + le16(16) + le16(0));
  const std::string picture = asf_stream(video, le32(160) + le32(120) + std::string(65, '\0'));
  EXPECT_EQ(shown(asf_header(sound + picture, 2)), "- 20.008 22050 2 - - -");
  EXPECT_EQ(shown(asf_header(picture + sound, 2)), "- 20.008 22050 2 - - -");
  EXPECT_EQ(shown(asf_header(picture, 1)), "- - - - - - -");
}

// Cut anywhere, each reader finds less or nothing, and never reads past the end.
TEST(StreamHeaders, CutFiles) {
  const std::string files[] = {
      wav(chunk("fmt ", wave_format(2, 44100, 16)) + chunk("data", std::string(64, '\0'))),
      "FORM" + be32(0) + "AIFF" + be_chunk("COMM", be16(1) + be32(10) + be16(8) + std::string("\x40\x0E\xAC\x44", 4) + std::string(6, '\0')),
      ebml(0x1A45DFA3, "") + ebml(0x18538067, ebml(0x1549A966, ebml_uint(0x2AD7B1, 1000))),
      page(2, 0, 1, "OpusHead\x01\x02" + le16(0) + le32(0) + le16(0) + std::string(1, '\0')) + page(4, 480, 1, "z"),
      ts_packet(0x100, 0xE0, 90000) + ts_packet(0x100, 0xE0, 180000),
      ts_packet(0x1100, 0xC0, 45000, std::string("\x0B\x77\0\0\x58\x40\xF9\x70", 8)) + ts_packet(0x1011, 0xE0, 52200),
      asf_header(asf_stream(std::string("\x40\x9E\x69\xF8\x4D\x5B\xCF\x11\xA8\xFD\x00\x80\x5F\x5C\x44\x2B", 16),
                            le16(0x161) + le16(2) + le32(22050) + le32(2501) + le16(4) + le16(16)), 1),
  };
  for (const auto& f : files)
    for (size_t n = 0; n < f.size(); ++n) (void)shown(f.substr(0, n));
}

}  // namespace
}  // namespace vorl::meta
