// Small media files built byte by byte (header only, for every test program), so that each test shows exactly the field it is about:
// TIFF/EXIF blocks in JPEG and PNG, GIF headers, MP4 boxes, ID3v2-tagged MP3, FLAC with Vorbis
// comments, and PDFs with an information dictionary.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <algorithm>
#include <vector>

namespace vorl::testing::media {

// One EXIF field: tag, TIFF type and count, value bytes (little-endian).
struct Field {
  uint16_t tag, type;
  uint32_t count;
  std::string bytes;
};
enum Type : uint16_t { Byte = 1, Ascii = 2, Short = 3, Long = 4, Rational = 5, Undefined = 7, SShort = 8,
                       SRational = 10, Double = 12 };

inline Field ascii(uint16_t tag, const std::string& s);  // NUL added
inline Field ascii_raw(uint16_t tag, const std::string& bytes);  // stored as given
inline Field u8(uint16_t tag, uint8_t v);
inline Field u16(uint16_t tag, uint16_t v);
inline Field u32(uint16_t tag, uint32_t v);
inline Field s16(uint16_t tag, int16_t v);
inline Field rational(uint16_t tag, std::vector<std::pair<uint32_t, uint32_t>> v);
inline Field srational(uint16_t tag, int32_t num, int32_t den);

// A little-endian TIFF block: IFD0, the Exif IFD and the GPS IFD (each linked only when not empty).
inline std::string tiff(std::vector<Field> ifd0, std::vector<Field> exif = {}, std::vector<Field> gps = {});

// A baseline JPEG: SOI, an APP1 EXIF segment when exif is not empty, filler segments, a start of
// frame with the given marker and size, EOI.
inline std::string jpeg(const std::string& exif, uint16_t width = 8, uint16_t height = 6, uint8_t sof = 0xC0,
                 size_t filler = 0);
inline std::string png(uint32_t width, uint32_t height, const std::string& exif = {});
inline std::string gif(uint16_t width, uint16_t height);

inline std::string be32(uint32_t v);
inline std::string be64(uint64_t v);
inline std::string box(const std::string& type, const std::string& payload);
// Movie header and track header payloads.
inline std::string mvhd(int version, uint64_t created, uint32_t scale, uint64_t duration);
inline std::string tkhd(int version, uint32_t width, uint32_t height);

// An MP3: ID3v2.4 frames (id, UTF-8 text) ahead of a few silent MPEG frames.
inline std::string mp3(const std::vector<std::pair<std::string, std::string>>& frames, int audio_frames = 20);
// A raw AAC (ADTS) stream: 44.1 kHz stereo frames of the given length, 1024 samples each.
inline std::string adts(int frames, uint16_t length = 200);
// A FLAC stream header with Vorbis comments ("KEY=value").
inline std::string flac(const std::vector<std::string>& comments);

// A one-page PDF whose information dictionary holds the given raw entries (e.g. "/Title (x)").
inline std::string pdf(const std::string& info_entries);

// Byte helpers.

inline std::string le16(uint16_t v) { return {char(v & 0xFF), char(v >> 8)}; }
inline std::string le32(uint32_t v) { return le16(uint16_t(v & 0xFFFF)) + le16(uint16_t(v >> 16)); }
inline std::string be16(uint16_t v) { return {char(v >> 8), char(v & 0xFF)}; }

inline uint32_t crc32(const std::string& s) {
  uint32_t c = 0xFFFFFFFF;
  for (unsigned char b : s) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320 & (0 - (c & 1)));
  }
  return ~c;
}

inline std::string png_chunk(const std::string& type, const std::string& data) {
  return be32(uint32_t(data.size())) + type + data + be32(crc32(type + data));
}

inline std::string syncsafe(uint32_t v) {
  return {char((v >> 21) & 0x7F), char((v >> 14) & 0x7F), char((v >> 7) & 0x7F), char(v & 0x7F)};
}


inline Field ascii(uint16_t tag, const std::string& s) { return ascii_raw(tag, s + '\0'); }
inline Field ascii_raw(uint16_t tag, const std::string& b) { return {tag, Ascii, uint32_t(b.size()), b}; }
inline Field u8(uint16_t tag, uint8_t v) { return {tag, Byte, 1, std::string(1, char(v))}; }
inline Field u16(uint16_t tag, uint16_t v) { return {tag, Short, 1, le16(v)}; }
inline Field u32(uint16_t tag, uint32_t v) { return {tag, Long, 1, le32(v)}; }
inline Field s16(uint16_t tag, int16_t v) { return {tag, SShort, 1, le16(uint16_t(v))}; }
inline Field rational(uint16_t tag, std::vector<std::pair<uint32_t, uint32_t>> v) {
  std::string b;
  for (auto [n, d] : v) b += le32(n) + le32(d);
  return {tag, Rational, uint32_t(v.size()), b};
}
inline Field srational(uint16_t tag, int32_t num, int32_t den) {
  return {tag, SRational, 1, le32(uint32_t(num)) + le32(uint32_t(den))};
}

inline std::string tiff(std::vector<Field> ifd0, std::vector<Field> exif, std::vector<Field> gps) {
  // Pointers get their final values once the layout is known; IFDs follow each other from offset 8.
  if (!exif.empty()) ifd0.push_back(u32(0x8769, 0));
  if (!gps.empty()) ifd0.push_back(u32(0x8825, 0));
  std::vector<std::vector<Field>*> ifds{&ifd0};
  if (!exif.empty()) ifds.push_back(&exif);
  if (!gps.empty()) ifds.push_back(&gps);
  std::vector<uint32_t> at;
  uint32_t pos = 8;
  for (auto* ifd : ifds) {
    at.push_back(pos);
    pos += 2 + 12 * uint32_t(ifd->size()) + 4;
  }
  size_t next = 1;
  for (auto& f : ifd0)
    if (f.tag == 0x8769 || f.tag == 0x8825) f.bytes = le32(at[next++]);
  std::string out = "II*" + std::string(1, '\0') + le32(8), data;
  for (auto* ifd : ifds) {
    out += le16(uint16_t(ifd->size()));
    for (const Field& f : *ifd) {
      out += le16(f.tag) + le16(f.type) + le32(f.count);
      if (f.bytes.size() <= 4) {
        out += f.bytes + std::string(4 - f.bytes.size(), '\0');
      } else {
        out += le32(pos + uint32_t(data.size()));
        data += f.bytes;
        if (data.size() % 2) data += '\0';
      }
    }
    out += le32(0);
  }
  return out + data;
}

inline std::string jpeg(const std::string& exif, uint16_t width, uint16_t height, uint8_t sof, size_t filler) {
  std::string out = "\xFF\xD8";
  if (!exif.empty()) out += "\xFF\xE1" + be16(uint16_t(exif.size() + 8)) + std::string("Exif\0\0", 6) + exif;
  while (filler > 0) {  // comment segments, up to 64 KiB each
    uint16_t n = uint16_t(std::min<size_t>(filler, 65000));
    out += "\xFF\xFE" + be16(uint16_t(n + 2)) + std::string(n, 'c');
    filler -= n;
  }
  out += '\xFF';
  out += char(sof);
  out += be16(17) + "\x08" + be16(height) + be16(width) + std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
  return out + "\xFF\xD9";
}

inline std::string png(uint32_t width, uint32_t height, const std::string& exif) {
  std::string out = "\x89PNG\r\n\x1A\n";
  out += png_chunk("IHDR", be32(width) + be32(height) + std::string("\x08\x02\x00\x00\x00", 5));
  if (!exif.empty()) out += png_chunk("eXIf", exif);
  return out + png_chunk("IEND", "");
}

inline std::string gif(uint16_t width, uint16_t height) {
  return "GIF89a" + le16(width) + le16(height) + std::string("\x00\x00\x00", 3) + std::string(24, '\0') + ";";
}

inline std::string be32(uint32_t v) { return be16(uint16_t(v >> 16)) + be16(uint16_t(v & 0xFFFF)); }
inline std::string be64(uint64_t v) { return be32(uint32_t(v >> 32)) + be32(uint32_t(v)); }

inline std::string box(const std::string& type, const std::string& payload) {
  return be32(uint32_t(payload.size() + 8)) + type + payload;
}

inline std::string mvhd(int version, uint64_t created, uint32_t scale, uint64_t duration) {
  std::string p(1, char(version));
  p += std::string(3, '\0');
  if (version == 1) p += be64(created) + be64(created) + be32(scale) + be64(duration);
  else p += be32(uint32_t(created)) + be32(uint32_t(created)) + be32(scale) + be32(uint32_t(duration));
  return p + std::string(80, '\0');
}

inline std::string tkhd(int version, uint32_t width, uint32_t height) {
  std::string p(version == 1 ? 88 : 76, '\0');
  p[0] = char(version);
  return p + be32(width << 16) + be32(height << 16);
}

inline std::string mp3(const std::vector<std::pair<std::string, std::string>>& frames, int audio_frames) {
  std::string body;
  for (const auto& [id, text] : frames) {
    std::string data = "\x03" + text;  // UTF-8
    body += id + syncsafe(uint32_t(data.size())) + std::string(2, '\0') + data;
  }
  std::string out = "ID3\x04" + std::string(2, '\0') + syncsafe(uint32_t(body.size())) + body;
  // MPEG-1 layer III, 128 kbit/s, 44.1 kHz, mono: 417 bytes a frame.
  for (int i = 0; i < audio_frames; ++i) out += std::string("\xFF\xFB\x90\xC0", 4) + std::string(413, '\0');
  return out;
}

inline std::string adts(int frames, uint16_t length) {
  // Sync, MPEG-4, no CRC; LC profile, rate index 4, 2 channels; frame length; buffer fullness.
  std::string header{'\xFF', '\xF1', char(0x40 | 4 << 2), char(2 << 6 | length >> 11), char((length >> 3) & 0xFF),
                     char((length & 7) << 5 | 0x1F), '\xFC'};
  std::string out;
  for (int i = 0; i < frames; ++i) out += header + std::string(length - 7, '\0');
  return out;
}

inline std::string flac(const std::vector<std::string>& comments) {
  std::string info = be16(4096) + be16(4096) + std::string(6, '\0');
  // 44100 Hz (20 bits), 2 channels (3 bits, minus 1), 16 bits (5 bits, minus 1), 441000 samples.
  uint64_t packed = uint64_t(44100) << 44 | uint64_t(1) << 41 | uint64_t(15) << 36 | 441000;
  info += be64(packed) + std::string(16, '\0');
  std::string vc = le32(6) + "vorbis" + le32(uint32_t(comments.size()));
  for (const auto& c : comments) vc += le32(uint32_t(c.size())) + c;
  auto header = [](bool last, uint8_t type, size_t n) {
    return std::string(1, char((last ? 0x80 : 0) | type)) + be32(uint32_t(n)).substr(1);
  };
  return "fLaC" + header(false, 0, info.size()) + info + header(true, 4, vc.size()) + vc;
}

// A PDF file from its objects, numbered from 1 (the first is the catalog); `trailer` adds entries.
inline std::string pdf_file(const std::vector<std::string>& objects, const std::string& trailer = "") {
  std::string out = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t o : offsets) {
    std::string n = std::to_string(o);
    out += std::string(10 - n.size(), '0') + n + " 00000 n \n";
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R" + trailer + " >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

inline std::string pdf(const std::string& info_entries) {
  return pdf_file({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>", "<< " + info_entries + " >>"},
                  " /Info 4 0 R");
}

}  // namespace vorl::testing::media
