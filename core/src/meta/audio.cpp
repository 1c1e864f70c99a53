// Audio properties and tags through TagLib. The format is recognised from the file's content
// (the extension decides only when the content says nothing), and the tag read is the format's
// primary one (ID3v2 for MP3, WAV and AIFF; Vorbis comments for FLAC and Ogg; APE for Monkey's
// Audio, Musepack and WavPack), else the first the file has.
#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4properties.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>
#include <taglib/trueaudiofile.h>
#include <taglib/unknownframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <memory>

#include "base/text.h"
#include "meta/audio_fields.h"
#include "meta/audio_plugin.h"
#include "meta/readers.h"
#include "platform/fs.h"

namespace vorl::meta {

namespace {

using Style = TagLib::AudioProperties::ReadStyle;
constexpr Style kStyle = TagLib::AudioProperties::Average;

bool at(std::string_view h, size_t off, std::string_view sig) { return h.substr(off, sig.size()) == sig; }

// A TagLib file object on the stream, chosen from the first bytes; nothing when they name no
// format we know. Only MPEG audio leaves out its properties when they are not wanted: measuring
// them walks the frames, and its tags are read the same without them.
TagLib::File* by_content(const Source& src, TagLib::IOStream* io, AudioProperties properties) {
  const bool mpeg_properties = properties == AudioProperties::Read;
  std::string_view h = src.head;
  auto* id3 = TagLib::ID3v2::FrameFactory::instance();
  // ISO media files start with ftyp; older QuickTime files go straight to another top-level box.
  for (std::string_view box : {"ftyp", "moov", "mdat", "wide", "free", "skip", "pnot"})
    if (at(h, 4, box)) return new TagLib::MP4::File(io, true, kStyle);
  if (at(h, 0, "fLaC")) return new TagLib::FLAC::File(io, id3, true, kStyle);
  if (at(h, 0, "OggS")) {
    if (at(h, 28, "\x01vorbis")) return new TagLib::Ogg::Vorbis::File(io, true, kStyle);
    if (at(h, 28, "OpusHead")) return new TagLib::Ogg::Opus::File(io, true, kStyle);
    if (at(h, 28, "Speex   ")) return new TagLib::Ogg::Speex::File(io, true, kStyle);
    if (at(h, 28, "\x7f" "FLAC")) return new TagLib::Ogg::FLAC::File(io, true, kStyle);
    return nullptr;
  }
  if (at(h, 0, "RIFF") && at(h, 8, "WAVE")) return new TagLib::RIFF::WAV::File(io, true, kStyle);
  if (at(h, 0, "FORM") && (at(h, 8, "AIFF") || at(h, 8, "AIFC"))) return new TagLib::RIFF::AIFF::File(io, true, kStyle);
  if (at(h, 0, "MAC ")) return new TagLib::APE::File(io, true, kStyle);
  if (at(h, 0, "MPCK") || at(h, 0, "MP+")) return new TagLib::MPC::File(io, true, kStyle);
  if (at(h, 0, "wvpk")) return new TagLib::WavPack::File(io, true, kStyle);
  if (at(h, 0, "TTA1")) return new TagLib::TrueAudio::File(io, id3, true, kStyle);
  if (at(h, 0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11")) return new TagLib::ASF::File(io, true, kStyle);
  if (at(h, 0, "ID3")) {
    // A FLAC stream may hide behind an ID3v2 tag too; anything else there is MPEG audio.
    if (h.size() >= 10) {
      uint64_t size = 10;
      for (int i = 6; i < 10; ++i) size += static_cast<uint64_t>(h[i] & 0x7F) << (7 * (9 - i));
      auto after = size + 4 <= h.size() ? std::optional(std::string(h.substr(size, 4)))
                                        : platform::read_at(src.file, size, 4).value_or("");
      if (after == "fLaC") return new TagLib::FLAC::File(io, id3, true, kStyle);
    }
    return new TagLib::MPEG::File(io, id3, mpeg_properties, kStyle);
  }
  if (h.size() >= 2 && static_cast<unsigned char>(h[0]) == 0xFF && (static_cast<unsigned char>(h[1]) & 0xE0) == 0xE0)
    return new TagLib::MPEG::File(io, id3, mpeg_properties, kStyle);
  return nullptr;
}

template <class F>
TagLib::Tag* ape_else_id3v1(F* f) {
  if (f->hasAPETag()) return f->APETag();
  if (f->hasID3v1Tag()) return f->ID3v1Tag();
  return nullptr;
}

// The primary tag of the format, else the first one the file has.
TagLib::Tag* chosen_tag(TagLib::File* file) {
  if (auto* f = dynamic_cast<TagLib::MPEG::File*>(file)) {
    if (f->hasID3v2Tag()) return f->ID3v2Tag();
    if (f->hasID3v1Tag()) return f->ID3v1Tag();
    if (f->hasAPETag()) return f->APETag();
    return nullptr;
  }
  if (auto* f = dynamic_cast<TagLib::FLAC::File*>(file)) {
    if (f->hasXiphComment()) return f->xiphComment();
    if (f->hasID3v2Tag()) return f->ID3v2Tag();
    if (f->hasID3v1Tag()) return f->ID3v1Tag();
    return nullptr;
  }
  if (auto* f = dynamic_cast<TagLib::RIFF::WAV::File*>(file)) {
    if (f->hasID3v2Tag()) return f->ID3v2Tag();
    if (f->hasInfoTag()) return f->InfoTag();
    return nullptr;
  }
  if (auto* f = dynamic_cast<TagLib::RIFF::AIFF::File*>(file)) return f->hasID3v2Tag() ? f->tag() : nullptr;
  if (auto* f = dynamic_cast<TagLib::MP4::File*>(file)) return f->hasMP4Tag() ? f->tag() : nullptr;
  if (auto* f = dynamic_cast<TagLib::APE::File*>(file)) return ape_else_id3v1(f);
  if (auto* f = dynamic_cast<TagLib::MPC::File*>(file)) return ape_else_id3v1(f);
  if (auto* f = dynamic_cast<TagLib::WavPack::File*>(file)) return ape_else_id3v1(f);
  if (auto* f = dynamic_cast<TagLib::TrueAudio::File*>(file)) {
    if (f->hasID3v2Tag()) return f->ID3v2Tag();
    if (f->hasID3v1Tag()) return f->ID3v1Tag();
    return nullptr;
  }
  return file->tag();
}

// RIFF INFO has no property map of its own in TagLib; its fields by meaning.
TagLib::PropertyMap info_properties(const TagLib::RIFF::Info::Tag& tag) {
  static constexpr std::pair<const char*, const char*> kFields[] = {
      {"IART", "ARTIST"}, {"INAM", "TITLE"},       {"IPRD", "ALBUM"},      {"IGNR", "GENRE"},
      {"IMUS", "COMPOSER"}, {"ICRD", "DATE"},      {"IPRT", "TRACKNUMBER"}, {"ITRK", "TRACKNUMBER"},
      {"IFRM", "TRACKTOTAL"}};
  TagLib::PropertyMap out;
  for (auto [id, key] : kFields) {
    TagLib::String v = tag.fieldText(id);
    if (!v.isEmpty() && !out.contains(key)) out.insert(key, TagLib::StringList(v));
  }
  return out;
}

// TagLib's properties() is not virtual: each tag type has its own.
TagLib::PropertyMap properties_of(const TagLib::Tag* tag) {
  if (auto* t = dynamic_cast<const TagLib::ID3v2::Tag*>(tag)) return t->properties();
  if (auto* t = dynamic_cast<const TagLib::Ogg::XiphComment*>(tag)) return t->properties();
  if (auto* t = dynamic_cast<const TagLib::MP4::Tag*>(tag)) return t->properties();
  if (auto* t = dynamic_cast<const TagLib::APE::Tag*>(tag)) return t->properties();
  if (auto* t = dynamic_cast<const TagLib::ASF::Tag*>(tag)) return t->properties();
  if (auto* t = dynamic_cast<const TagLib::RIFF::Info::Tag*>(tag)) return info_properties(*t);
  return tag->properties();
}

// TagLib keeps an ID3v2.2 day (TDA, "DDMM") apart from the year it reads as the date, where it
// joins an ID3v2.3 day (TDAT) to it: joined the same way.
void join_v22_day(const TagLib::Tag* tag, TagLib::PropertyMap& props) {
  auto* t = dynamic_cast<const TagLib::ID3v2::Tag*>(tag);
  if (!t || t->header()->majorVersion() != 2 || !props.contains("DATE")) return;
  const TagLib::StringList& date = props["DATE"];
  const auto& days = t->frameListMap();
  auto day = days.find("TDA");
  if (date.size() != 1 || date.front().size() != 4 || day == days.end() || day->second.size() != 1) return;
  auto* frame = dynamic_cast<const TagLib::ID3v2::UnknownFrame*>(day->second.front());
  if (!frame) return;
  const TagLib::ByteVector body = frame->data();
  if (body.size() < 5 || (body[0] != 0 && body[0] != 3)) return;  // ISO-8859-1 or UTF-8
  const std::string dd_mm(body.data() + 1, 4);
  if (!std::all_of(dd_mm.begin(), dd_mm.end(), [](char c) { return c >= '0' && c <= '9'; })) return;
  props.replace("DATE", TagLib::StringList(date.front() + TagLib::String("-" + dd_mm.substr(2, 2) + "-" + dd_mm.substr(0, 2))));
}

struct Items {
  TagLib::PropertyMap props;

  // The first value of the first key present, trimmed.
  std::string get(std::initializer_list<const char*> keys) const {
    for (const char* k : keys) {
      auto it = props.find(k);
      if (it == props.end() || it->second.isEmpty()) continue;
      std::string s = it->second.front().to8Bit(true);
      s.resize(std::min(s.size(), s.find('\0')));  // the padding of writers that store C strings
      return std::string(text::trim(s));
    }
    return {};
  }
};

void properties(const TagLib::AudioProperties* a, Map& m) {
  if (!a) return;
  if (int ms = a->lengthInMilliseconds(); ms > 0) m.set("duration", Val{ms / 1000.0});
  if (int v = a->bitrate(); v > 0) m.set("bitrate", Val{static_cast<double>(v)});
  // TagLib takes AAC's rate from the sample entry; the MP4 reader has read it from the decoder
  // configuration.
  auto* mp4 = dynamic_cast<const TagLib::MP4::Properties*>(a);
  const bool aac_read = mp4 && mp4->codec() == TagLib::MP4::Properties::AAC && m.has("samplerate");
  if (int v = a->sampleRate(); v > 0 && !aac_read) m.set("samplerate", Val{static_cast<double>(v)});
  if (int v = a->channels(); v > 0) m.set("channels", Val{static_cast<double>(v)});
}

uint32_t be32(std::string_view b, size_t at, bool syncsafe) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = syncsafe ? v << 7 | (b[at + i] & 0x7F) : v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

// TagLib stops reading an ID3v2 tag at the first frame of size 0 (an empty frame that some writers
// leave), and every frame after it is lost; behind an extended header it stops short by that
// header's size, and the last frames are lost. The bytes with the tag rebuilt without such frames
// or header and padded to its size, so that nothing after it moves; nothing when the tag has
// neither (or is unsynchronised, which TagLib reads its own way).
std::optional<std::string> mended_tag(std::string_view h) {
  if (h.size() < 10 || !h.starts_with("ID3") || (h[3] != 3 && h[3] != 4) || (h[5] & 0x80) != 0) return std::nullopt;
  const size_t end = 10 + be32(h, 6, true);
  if (end > h.size()) return std::nullopt;
  size_t p = 10;
  bool dropped = (h[5] & 0x40) != 0;
  if (dropped) {
    if (end < 14) return std::nullopt;
    // ID3v2.4 counts the size field in the header's size, 2.3 does not.
    p += h[3] == 4 ? be32(h, 10, true) : 4 + uint64_t{be32(h, 10, false)};
    if (p > end) return std::nullopt;
  }
  std::string out(h.substr(0, 10));
  out[5] = static_cast<char>(h[5] & ~0x40);
  while (p + 10 <= end && h[p] != 0) {
    const size_t size = be32(h, p + 4, h[3] == 4);
    if (size > end - p - 10) break;
    if (size == 0) dropped = true;
    else out.append(h.substr(p, 10 + size));
    p += 10 + size;
  }
  if (!dropped) return std::nullopt;
  out.resize(end, '\0');
  out.append(h.substr(end));
  return out;
}

// The stream TagLib reads: the file, or the bytes already read when they are all of it, or the
// bytes with a tag mended.
std::unique_ptr<TagLib::IOStream> stream(const Source& src) {
  auto bytes = [](const std::string& b) {
    return std::make_unique<TagLib::ByteVectorStream>(TagLib::ByteVector(b.data(), static_cast<unsigned>(b.size())));
  };
  if (auto mended = mended_tag(src.head)) {
    if (!src.whole()) {
      auto rest = src.bytes(src.head.size(), src.file.size - src.head.size());
      if (!rest) return std::make_unique<TagLib::FileStream>(src.path.c_str(), true);
      *mended += *rest;
    }
    return bytes(*mended);
  }
  if (src.whole()) return bytes(src.head);
  return std::make_unique<TagLib::FileStream>(src.path.c_str(), true);
}

// The bit rate of a constant-rate MP3 from its first frame: LAME and iTunes mark such files with an
// "Info" header, whose frame and byte counts TagLib divides, and in a short file the header's own
// frame is in the bytes but not in the frames (two frames at 192 kbit/s read as 288).
std::optional<int> constant_rate(const Source& src) {
  std::string_view h = src.head;
  const size_t at = after_id3v2(h);
  if (h.size() < at + 40) return std::nullopt;
  const unsigned b1 = static_cast<unsigned char>(h[at + 1]), b2 = static_cast<unsigned char>(h[at + 2]);
  if (static_cast<unsigned char>(h[at]) != 0xFF || (b1 & 0xE0) != 0xE0 || ((b1 >> 1) & 3) != 1) return std::nullopt;
  const bool mpeg1 = ((b1 >> 3) & 3) == 3, mono = (static_cast<unsigned char>(h[at + 3]) >> 6) == 3;
  const size_t info = at + 4 + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
  if (h.substr(info, 4) != "Info") return std::nullopt;
  static constexpr int kMpeg1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
  static constexpr int kMpeg2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
  const int rate = (mpeg1 ? kMpeg1 : kMpeg2)[b2 >> 4];
  return rate > 0 ? std::optional(rate) : std::nullopt;
}

}  // namespace

void audio_plugin::audio(const Source& src, Map& m, AudioProperties wanted_properties) {
  try {
    std::unique_ptr<TagLib::IOStream> io = stream(src);
    std::unique_ptr<TagLib::File> detected(by_content(src, io.get(), wanted_properties));
    TagLib::FileRef by_name;  // what TagLib makes of the extension, when the content said nothing
    if (!detected) by_name = TagLib::FileRef(src.path.c_str(), true, kStyle);
    TagLib::File* file = detected ? detected.get() : by_name.file();
    const bool wanted = wanted_properties == AudioProperties::Read;
    const bool aac = wanted && adts(src, m);  // TagLib does not measure raw AAC streams
    if (!file || !file->isValid()) return;
    if (wanted && !aac) properties(file->audioProperties(), m);
    if (wanted && dynamic_cast<TagLib::MPEG::File*>(file))
      if (auto rate = constant_rate(src)) m.set("bitrate", Val{static_cast<double>(*rate)});
    TagLib::Tag* tag = chosen_tag(file);
    if (!tag) return;
    TagLib::PropertyMap items = properties_of(tag);
    join_v22_day(tag, items);
    audio_fields::fill(Items{std::move(items)}, m);
  } catch (...) {
    // TagLib does not throw, but an allocation on a broken file might.
  }
}

}  // namespace vorl::meta
