// The ID3v2.2, 2.3 or 2.4 tag at the start of a plain MP3, read in place without loading TagLib: the
// text frames the audio tokens use, by the property names TagLib gives them (meta/audio_fields.h).
// What TagLib reads in a way of its own makes this reader decline, and the file goes to TagLib:
// other versions, tag flags (unsynchronisation, extended header, footer), frame format flags
// (compression, encryption, grouping, data length), frames that end the tag early (bad ids, sizes
// beyond it), text it would decode otherwise (unknown encodings, UTF-16 without a byte order mark,
// only a mark or with lone surrogates, invalid UTF-8, U+FFFE and U+FFFF), numeric genres, a v2.3 day
// or time that is not plain text, a v2.2 date in TDA and TIM, user text frames named like the items
// read here, tags beyond the file or over 16 MiB, and a FLAC stream behind the tag.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/text.h"
#include "meta/audio_fields.h"
#include "meta/readers.h"

namespace vorl::meta {

namespace {

// The items the tokens ask for, as TagLib names them.
enum Item { Artist, AlbumArtist, Album, Title, Genre, Composer, Publisher, Label, Track, Disc,
            TrackTotal, TotalTracks, DiscTotal, TotalDiscs, Bpm, Date, Year, ItemCount };
constexpr std::string_view kItemNames[] = {
    "ARTIST", "ALBUMARTIST", "ALBUM", "TITLE", "GENRE", "COMPOSER", "PUBLISHER", "LABEL", "TRACKNUMBER",
    "DISCNUMBER", "TRACKTOTAL", "TOTALTRACKS", "DISCTOTAL", "TOTALDISCS", "BPM", "DATE", "YEAR"};
static_assert(std::size(kItemNames) == ItemCount);

// The tokens each item goes into (meta/audio_fields.h): a frame of an item no token asks for is
// not decoded.
constexpr Tokens kNumbers = token("track") | token("tracks") | token("disc") | token("discs");
constexpr Tokens kDates = token("year") | token("recorded");
constexpr Tokens kItemTokens[] = {
    token("artist"), token("albumartist"), token("album"), token("title"), token("genre"), token("composer"),
    token("publisher"), token("publisher"), kNumbers, kNumbers, kNumbers, kNumbers, kNumbers, kNumbers,
    token("bpm"), kDates, kDates};
static_assert(std::size(kItemTokens) == ItemCount);

// The frames that carry them in v2.3 and 2.4; which others mean the date depends on the version.
constexpr std::pair<std::string_view, Item> kFrames[] = {
    {"TPE1", Artist}, {"TPE2", AlbumArtist}, {"TALB", Album}, {"TIT2", Title}, {"TCON", Genre},
    {"TCOM", Composer}, {"TPUB", Label}, {"TRCK", Track}, {"TPOS", Disc}, {"TBPM", Bpm}, {"TDRC", Date}};
// ID3v2.2's three-letter ids of those frames, which TagLib reads as the four-letter ones.
constexpr std::pair<std::string_view, std::string_view> kV22[] = {
    {"TP1", "TPE1"}, {"TP2", "TPE2"}, {"TAL", "TALB"}, {"TT2", "TIT2"}, {"TCO", "TCON"}, {"TCM", "TCOM"},
    {"TPB", "TPUB"}, {"TRK", "TRCK"}, {"TPA", "TPOS"}, {"TBP", "TBPM"}, {"TYE", "TDRC"}, {"TRD", "TDRC"},
    {"TXX", "TXXX"}};

struct Items {
  std::array<std::optional<std::string>, ItemCount> first;  // each item's first value

  std::string get(std::initializer_list<const char*> keys) const {
    for (std::string_view k : keys)
      for (int i = 0; i < ItemCount; ++i)  // a tag has a few of the items: their names are compared
        if (first[i] && kItemNames[i] == k) return std::string(text::trim(*first[i]));
    return {};
  }
};

uint32_t byte(std::string_view b, size_t at) { return static_cast<unsigned char>(b[at]); }
uint32_t be32(std::string_view b, size_t at) {
  return byte(b, at) << 24 | byte(b, at + 1) << 16 | byte(b, at + 2) << 8 | byte(b, at + 3);
}
// A synchsafe integer; nothing when a byte has its high bit set.
std::optional<uint32_t> synchsafe(std::string_view b, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) {
    if (byte(b, at + i) & 0x80) return std::nullopt;
    v = v << 7 | byte(b, at + i);
  }
  return v;
}

bool is_frame_id(std::string_view b, size_t at, size_t length = 4) {
  if (at > b.size() || b.size() - at < length) return false;
  for (char c : b.substr(at, length))
    if ((c < 'A' || c > 'Z') && (c < '0' || c > '9')) return false;
  return true;
}

// One string of a text frame as UTF-8; nothing when TagLib would decode it otherwise.
std::optional<std::string> decode(std::string_view s, int encoding) {
  std::string out;
  if (encoding == 0) {
    if (text::is_ascii(s)) return std::string(s);  // as nearly every tag's text is
    out.reserve(s.size());
    for (unsigned char c : s)
      if (c < 0x80) out.push_back(static_cast<char>(c));
      else text::append(out, c);
    return out;
  }
  if (encoding == 3) {
    if (!text::is_utf8(s)) return std::nullopt;
    return std::string(s);
  }
  if (s.size() % 2 != 0) return std::nullopt;
  bool big = encoding == 2;
  if (encoding == 1) {
    if (s.size() < 2) return std::nullopt;
    if (s.starts_with("\xFF\xFE")) big = false;
    else if (s.starts_with("\xFE\xFF")) big = true;
    else return std::nullopt;
    s.remove_prefix(2);
  }
  auto unit = [&](size_t i) { return big ? byte(s, i) << 8 | byte(s, i + 1) : byte(s, i + 1) << 8 | byte(s, i); };
  for (size_t i = 0; i < s.size(); i += 2) {
    char32_t c = unit(i);
    if (c >= 0xDC00 && c <= 0xDFFF) return std::nullopt;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 2 >= s.size()) return std::nullopt;
      const char32_t low = unit(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    text::append(out, c);
  }
  return out;
}

// TagLib's UTF-8 conversion drops a whole string over U+FFFE or U+FFFF.
std::optional<std::string> checked(std::optional<std::string> s) {
  if (s && (s->find("\xEF\xBF\xBE") != std::string::npos || s->find("\xEF\xBF\xBF") != std::string::npos))
    return std::nullopt;
  return s;
}

// The strings of a text frame's body, split as TagLib splits them: trailing NULs dropped, empty
// strings skipped, the first of a user text frame (its description) too: the TagLib we build with
// (1.13) keeps no empty description. `first` becomes the first string, or stays empty when there
// is none. `count`, when asked for, becomes the number of strings. False when TagLib would read
// the strings otherwise.
bool first_string(std::string_view body, std::optional<std::string>& first,
                  size_t* count = nullptr) {
  if (count) *count = 0;
  if (body.size() < 2) return true;  // no strings
  const int encoding = static_cast<unsigned char>(body[0]);
  if (encoding > 3) return false;
  const size_t width = encoding == 1 || encoding == 2 ? 2 : 1;
  size_t end = body.size() - 1;
  while (end > 0 && body[end] == 0) --end;
  while (end % width != 0) ++end;
  const std::string_view text = body.substr(1, end);
  auto nul_at = [&](size_t at) { return text[at] == 0 && (width == 1 || text[at + 1] == 0); };
  size_t found = 0;
  for (size_t start = 0, n = 0;; ++n) {
    size_t at = start;
    while (at + width <= text.size() && !nul_at(at)) at += width;
    const bool last = at + width > text.size();
    const std::string_view piece = text.substr(start, last ? std::string_view::npos : at - start);
    if (!piece.empty() && found++ == 0) {
      // TagLib lends the first string's byte order mark to later ones.
      if (n > 0 && encoding == 1) return false;
      first = checked(decode(piece, encoding));
      // A string that is only a byte order mark is empty, which TagLib keeps for some frames and
      // drops for others.
      if (!first || first->empty()) return false;
      if (!count) return true;
    }
    if (last) break;
    start = at + width;
  }
  if (count) *count = found;
  return true;
}

// An ID3v2.3 TDAT or TIME frame as TagLib reads it to join it to the year: its text when that is
// four characters, empty when it is not; nothing when TagLib could read it otherwise.
std::optional<std::string> four_characters(std::string_view body) {
  if (body.size() < 5) return std::string();
  const int encoding = static_cast<unsigned char>(body[0]);
  if (encoding > 3) return std::nullopt;
  auto s = decode(body.substr(1), encoding);
  // TagLib ends the text at its first NUL, which taggers often write after it.
  if (s && encoding != 1 && encoding != 2) s->resize(std::min(s->size(), s->find('\0')));
  if (!s || s->find('\0') != std::string::npos || !text::is_ascii(*s)) return std::nullopt;
  return s->size() == 4 ? *s : std::string();
}

struct Tag {
  std::string_view b;  // the tag's frames, after its header
  int version;
  Tokens tokens;
  Items items;
  // ID3v2.3 keeps the day (TDAT) and the time (TIME) apart from the year (TYER, or TDRC); TagLib
  // joins them to the year when each is the only one of its kind and the year one string.
  size_t years = 0, days = 0, times = 0;
  std::optional<std::string> year;  // that string, as it stands
  std::string_view day, time;       // the first TDAT and TIME frames

  // One frame's text into its item, unless an earlier frame gave the item a value.
  bool text_frame(std::string_view id, std::string_view body) {
    if (version == 2) {
      if (id == "TDA" || id == "TIM") return false;  // date and time apart from the year
      for (auto [old, now] : kV22)
        if (old == id) id = now;
    }
    std::optional<Item> item;
    for (auto [frame, i] : kFrames)
      if (frame == id) item = i;
    if (version == 3) {
      if (!tokens.any_of(kDates) && (id == "TDAT" || id == "TIME" || id == "TYER")) return true;
      if (id == "TDAT" || id == "TIME") {
        if ((id == "TDAT" ? days : times)++ == 0) (id == "TDAT" ? day : time) = body;
        return true;
      }
      if (id == "TYER") item = Date;
    } else if (version == 4 && (id == "TRDC" || id == "TYER" || id == "TDAT" || id == "TIME" || id == "TRDA")) {
      item = Date;
    }
    if (id == "TXXX") {
      std::optional<std::string> description;
      if (!first_string(body, description)) return false;
      std::string key = description.value_or("");
      for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      for (std::string_view name : kItemNames)
        if (key == name) return false;
      return true;
    }
    if (!item || !tokens.any_of(kItemTokens[*item])) return true;
    std::optional<std::string> value;
    size_t strings = 0;
    if (!first_string(body, value, &strings)) return false;
    if (version == 3 && *item == Date && years++ == 0 && strings == 1) year = value;
    if (!value || items.first[*item]) return true;
    if (*item == Genre && (value->starts_with('(') || value->find_first_of("0123456789") != std::string::npos))
      return false;  // a genre number, which TagLib names
    if (*item == Date)
      if (size_t t = value->find('T'); t != std::string::npos) (*value)[t] = ' ';
    items.first[*item] = std::move(*value);
    return true;
  }

  bool read() {
    const size_t header = version == 2 ? 6 : 10, id_size = version == 2 ? 3 : 4;
    for (size_t at = 0; b.size() > header && at < b.size() - header;) {
      if (b[at] == 0) break;  // padding
      if (!is_frame_id(b, at, id_size)) return false;
      uint32_t size = version == 2 ? be32(b, at + 2) & 0xFFFFFF : be32(b, at + 4);
      if (version == 4) {
        auto safe = synchsafe(b, at + 4);
        if (!safe) return false;
        // TagLib takes a plain size where only that one leads to another frame, as iTunes writes.
        std::string_view rest = b.substr(at);
        if (*safe > 127 && !is_frame_id(rest, size_t{*safe} + 10) && is_frame_id(rest, size_t{size} + 10))
          return false;
        size = *safe;
      }
      if (size == 0 || size > b.size() - at - header || (version > 2 && b[at + 9] != 0)) return false;
      std::string_view id = b.substr(at, id_size), body = b.substr(at + header, size);
      if (id[0] == 'T' && !text_frame(id, body)) return false;
      at += header + size;
    }
    return join_date();
  }

  bool join_date() {
    if (years != 1 || days != 1 || !year) return true;  // TagLib leaves them apart
    if (!text::is_ascii(*year)) return false;  // its length counts UTF-16 units
    auto dd_mm = four_characters(day), hh_mm = times == 1 ? four_characters(time) : std::string();
    if (!dd_mm || !hh_mm) return false;
    if (year->size() != 4 || dd_mm->empty()) return true;
    std::string date = *year + "-" + dd_mm->substr(2, 2) + "-" + dd_mm->substr(0, 2);
    if (!hh_mm->empty()) date += "T" + hh_mm->substr(0, 2) + ":" + hh_mm->substr(2, 2);
    if (size_t t = date.find('T'); t != std::string::npos) date[t] = ' ';
    items.first[Date] = std::move(date);
    return true;
  }
};

}  // namespace

bool id3_tags(const Source& s, Map& m, Tokens tokens) {
  std::string_view h = s.head;
  if (h.size() < 10 || !h.starts_with("ID3") || (h[3] < 2 || h[3] > 4) || h[5] != 0) return false;
  auto size = synchsafe(h, 6);
  if (!size || *size > (16u << 20) || 10 + uint64_t{*size} > s.file.size) return false;
  // The tag and the four bytes after it, where a FLAC stream would start.
  const size_t wanted = std::min<uint64_t>(10 + uint64_t{*size} + 4, s.file.size);
  std::string more;
  if (wanted > h.size()) {
    auto read = platform::read_at(s.file, 0, wanted);
    if (!read || read->size() != wanted) return false;
    more = std::move(*read);
    h = more;
  }
  if (h.substr(10 + *size, 4) == "fLaC") return false;
  Tag tag{h.substr(10, *size), h[3], tokens, {}};
  if (!tag.read()) return false;
  audio_fields::fill(tag.items, m, tokens);
  return true;
}

}  // namespace vorl::meta
