// The names of the template tokens (52, sorted), and sets of them as bits: a template tells the
// cache and the readers which tokens it will ask of a file's map, and they work out only those
// (a map may hold more).
#pragma once
#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

namespace vorl::meta {

inline constexpr std::array<std::string_view, 52> kTokenNames = {
    "added", "album", "albumartist", "alt", "artist", "author", "bitrate",
    "bpm", "channels", "colorspace", "composer", "created", "disc", "discs",
    "dpi", "duration", "exposure", "ext", "flash", "fnumber", "focal",
    "genre", "height", "iso", "keywords", "kind", "lat", "lens",
    "lon", "make", "model", "modified", "name", "opened", "orientation",
    "owner", "pages", "parent", "publisher", "recorded", "samplerate", "size",
    "subject", "tags", "taken", "title", "today", "track", "tracks",
    "width", "written", "year"};

struct Tokens {
  uint64_t bits = 0;
  constexpr bool any_of(Tokens t) const { return (bits & t.bits) != 0; }
  constexpr bool covers(Tokens t) const { return (bits & t.bits) == t.bits; }
  constexpr Tokens operator|(Tokens t) const { return {bits | t.bits}; }
};
inline constexpr Tokens kAllTokens{~uint64_t{0}};

// The token of a name; a name that is no token does not compile.
consteval Tokens token(std::string_view name) {
  for (size_t i = 0; i < kTokenNames.size(); ++i)
    if (kTokenNames[i] == name) return {uint64_t{1} << i};
  throw "no such token";
}
// The tokens only a file's content answers: a template without them never opens the file.
inline constexpr Tokens kFromContent{
    ~(token("added") | token("created") | token("ext") | token("kind") | token("modified") | token("name") |
      token("opened") | token("parent") | token("size") | token("tags") | token("today"))
         .bits};

// The name of a token (one bit of a set).
constexpr std::string_view token_name(Tokens t) { return kTokenNames[std::countr_zero(t.bits)]; }
// The token of a name known only at run time; none for a name that is no token.
constexpr Tokens token_named(std::string_view name) {
  for (size_t i = 0; i < kTokenNames.size(); ++i)
    if (kTokenNames[i] == name) return {uint64_t{1} << i};
  return {};
}

}  // namespace vorl::meta
