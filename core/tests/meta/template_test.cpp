/*
 * Tests templates in two stages: scan, which splits the text into literals, tokens and optional
 * sections, and expand, which fills them from a file. The scan results are flattened to one string
 * by shape, so a row pins the exact parts and their order. The expand rows run against small MP3
 * files that differ in the tags they carry.
 */
#include "meta/template.h"

#include <gtest/gtest.h>

#include "media.h"
#include "testing.h"

namespace vorl::meta {
namespace {

namespace fs = std::filesystem;

// A parsed template written back as text: literals in quotes, tokens in braces, sections in [].
std::string shape(const std::vector<Part>& parts) {
  std::string out;
  // Empty literals still print as '', so the rows also pin the empty text around placeholders:
  // "{taken:}" gives '' before the token and '' after it.
  auto literal = [&out](const Part::Literal& l) { out.append("'").append(l.text).append("'"); };
  auto token = [&out](const Part::Token& t) { out.append("{").append(t.name).append("|").append(t.format).append("}"); };
  for (const Part& part : parts) {
    if (auto* l = std::get_if<Part::Literal>(&part.v)) {
      literal(*l);
    } else if (auto* t = std::get_if<Part::Token>(&part.v)) {
      token(*t);
    } else {
      out += "[";
      for (const auto& p : std::get<Part::Optional>(part.v).parts) {
        // A part inside a section is either a literal or a token, so std::get cannot throw here.
        if (auto* l = std::get_if<Part::Literal>(&p)) literal(*l);
        else token(std::get<Part::Token>(p));
      }
      out += "]";
    }
  }
  return out;
}

TEST(Template, Scan) {
  struct Row {
    const char* tmpl;
    const char* want;
  } rows[] = {
      {"[{artist} - ]{title}", "''[''{artist|}' - ']''{title|}''"},
      {"{taken:%H:%M}", "''{taken|%H:%M}''"},
      {"{taken:}", "''{taken|}''"},
      {"{taken:%Y{year}}", "''{taken|%Y{year}'}'"},  // the first closing brace ends the placeholder
      {"{Year}{ year }{foo}{}", "'{Year}{ year }{foo}{}'"},
      {"${year} ${name}x", "'${year} ${name}x'"},
      {"{{year}", "'{'{year|}''"},
      {"Song [HD]", "'Song ''[HD]'''"},
      {"[{foo}]", "'''[{foo}]'''"},
      {"[a][{year}]", "'''[a]'''[''{year|}'']''"},
      {"[[{year}]]", "''['['{year|}'']']'"},  // sections do not nest
      {"[{year}", "'['{year|}''"},  // no closing bracket: plain text
      {"{name", "'{name'"},
      {"", "''"},
  };
  // In "{{year}" the first brace stays text and the placeholder starts at the second, hence '{'
  // and then {year|}.
  for (const auto& r : rows) EXPECT_EQ(shape(scan(r.tmpl)), r.want) << r.tmpl;
}

TEST(Template, Expand) {
  testing::TempDir dir;
  fs::path both = dir / "both.mp3", title = dir / "title.mp3", neither = dir / "neither.mp3";
  // The track number is a single digit so that padding shows: {track:02} gives 03 and {track:3}
  // gives 003, while the same kind of format on the artist's text changes nothing.
  testing::write_file(both, testing::media::mp3({{"TPE1", "Nova Lane"}, {"TIT2", "Night Drive"}, {"TRCK", "3"}}));
  testing::write_file(title, testing::media::mp3({{"TIT2", "Live: Paris"}}));
  // With no tags at all, a missing token outside a section expands to empty text, and a section
  // around one vanishes along with its literals.
  testing::write_file(neither, testing::media::mp3({}));
  struct Row {
    const fs::path& path;
    std::string tmpl, want;
  } rows[] = {
      {both, "[{artist} - ]{title}", "Nova Lane - Night Drive"},
      {title, "[{artist} - ]{title}", "Live: Paris"},  // text values keep their colons
      {neither, "[{artist} - ]{title}", ""},
      {neither, "[ {model}]", ""},
      {both, "Song [HD]", "Song [HD]"},
      {both, "{Year} { year } {foo} {} ${title}", "{Year} { year } {foo} {} ${title}"},
      {both, "[{foo}]", "[{foo}]"},
      {both, "[a][{track:02}]", "[a]03"},
      {both, "{track:3}. {artist:02}", "003. Nova Lane"},
      {both, "[{artist}, {album}]{title}", "Night Drive"},  // one missing token drops the section
      {both, "{name}.{ext} in {parent}", "both.mp3 in " + dir.path.filename().string()},
      {both, "{size:b}", std::to_string(fs::file_size(both))},
  };
  for (const auto& r : rows) EXPECT_EQ(expand(r.tmpl, r.path), r.want) << r.tmpl;
  // The format runs to the first closing brace; the last brace is literal text.
  std::string year = expand("{modified:%Y}", both);
  // The expected year comes from expand on the same unchanged file, so the check depends on
  // neither the clock nor the time zone.
  EXPECT_EQ(expand("{modified:%Y{year}}", both), year + "{year}");
}

}  // namespace
}  // namespace vorl::meta
