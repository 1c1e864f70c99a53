// How tag items become audio tokens, shared by the two tag readers: TagLib's (meta/audio.cpp, in
// the plugin) and the small ID3v2 one for plain MP3s (meta/id3.cpp, in the core). Both hand fill
// an accessor over the items by their property names (ARTIST, TRACKNUMBER, DATE, ...):
//   std::string get(std::initializer_list<const char*> keys)
//       the first value of the first key present, trimmed; empty when none is present
#pragma once
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/datefmt.h"
#include "base/text.h"
#include "base/time.h"
#include "meta/tokens.h"
#include "meta/value.h"

namespace vorl::meta::audio_fields {

// A decimal number: optional sign, digits with an optional point, optional exponent.
inline std::optional<double> parse_number(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exp = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++exp;
    if (exp == 0) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  if (s[0] == '+') s.remove_prefix(1);
  double v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);  // out of range leaves the infinity it reads as
  return v;
}

// Track and disc numbers: the part before a slash ("3/12" gives 3).
inline std::optional<double> leading_number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  return parse_number(text::trim(s.substr(0, s.find('/'))));
}

// The part after the slash of "7/12", for tags that keep the total with the number.
inline std::string after_slash(const std::string& s) {
  size_t slash = s.find('/');
  return slash == std::string::npos ? std::string() : std::string(text::trim(std::string_view(s).substr(slash + 1)));
}

inline bool starts_char(std::string_view s, size_t at) {
  return at == s.size() || (static_cast<unsigned char>(s[at]) & 0xC0) != 0x80;
}

template <class Items>
void fill(const Items& t, Map& m, Tokens tokens = kAllTokens) {
  static constexpr std::pair<const char*, Tokens> kTexts[] = {
      {"ARTIST", token("artist")}, {"ALBUMARTIST", token("albumartist")}, {"ALBUM", token("album")},
      {"TITLE", token("title")},   {"GENRE", token("genre")},             {"COMPOSER", token("composer")},
      {"PUBLISHER", token("publisher")}};
  for (auto [key, named] : kTexts)
    if (tokens.any_of(named))
      if (auto s = t.get({key}); !s.empty()) m.set(token_name(named), Val{s});
  if (tokens.any_of(token("publisher")) && !m.has("publisher"))
    if (auto s = t.get({"LABEL", "ORGANIZATION"}); !s.empty()) m.set("publisher", Val{s});  // Vorbis's name for it

  if (tokens.any_of(token("track") | token("tracks") | token("disc") | token("discs"))) {
    const std::string track = t.get({"TRACKNUMBER"}), disc = t.get({"DISCNUMBER"});
    std::string tracks = t.get({"TRACKTOTAL", "TOTALTRACKS"}), discs = t.get({"DISCTOTAL", "TOTALDISCS"});
    if (tracks.empty()) tracks = after_slash(track);
    if (discs.empty()) discs = after_slash(disc);
    const std::pair<const std::string*, std::string_view> kNumbers[] = {
        {&track, "track"}, {&tracks, "tracks"}, {&disc, "disc"}, {&discs, "discs"}};
    for (auto [s, key] : kNumbers)
      if (auto n = leading_number(*s)) m.set(key, Val{*n});
  }
  if (tokens.any_of(token("bpm")))
    if (auto n = leading_number(t.get({"BPM"}))) m.set("bpm", Val{std::round(*n)});

  if (!tokens.any_of(token("year") | token("recorded"))) return;
  std::string date = t.get({"DATE"});
  std::string year = t.get({"YEAR"});
  if (year.empty()) year = date;
  if (year.size() >= 4 && starts_char(year, 4))
    if (auto n = parse_number(std::string_view(year).substr(0, 4))) m.set("year", Val{*n});
  if (!m.has("recorded") && date.size() >= 10 && starts_char(date, 10))
    if (auto d = parse_date(std::string_view(date).substr(0, 10)))
      if (auto t0 = from_local(d->year, d->month, d->day, 0, 0, 0)) m.set("recorded", Val{*t0});
}

}  // namespace vorl::meta::audio_fields
