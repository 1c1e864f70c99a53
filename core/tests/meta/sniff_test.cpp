/*
 * Writes each row's bytes to a file of its own in a temporary folder and compares the extension
 * sniff_ext finds there with the expected one. Several rows fit more than one signature, which
 * pins the order of the tests; a folder and a missing path must both give null.
 */
#include "meta/sniff.h"

#include <gtest/gtest.h>

#include "testing.h"

namespace vorl::meta {
namespace {

using namespace std::string_literals;
using testing::TempDir;
using testing::write_file;
namespace fs = std::filesystem;

TEST(SniffExt, SignaturesInOrder) {
  struct Row {
    // Built from literals with the s suffix, so embedded NUL bytes count: the "II*\0" row holds 12
    // bytes, where a plain C string would stop after 3.
    std::string head;
    const char* want;  // nullptr: nothing
  } rows[] = {
      {"\xFF\xD8\xFF\xE1....Exif"s, "jpg"},
      {"%PDF-1.7\n%\xE2\xE3"s, "pdf"},
      {"GIF89a\x01\0\x01\0\0\0"s, "gif"},
      {"II*\0\x08\0\0\0\x10\0\xFE\0"s, "tif"},
      {"MM\0*\0\0\0\x08\0\x10\xFE\0"s, "tif"},
      {"OggS\0\x02\0\0\0\0\0\0"s, "ogg"},
      {"RIFF\x24\0\0\0AVI "s, "avi"},
      {"RIFF\x24\0\0\0WAVE"s, "wav"},
      {"RIFF\x24\0\0\0WEBP"s, "webp"},
      {"RIFF\x24\0\0\0ACON"s, nullptr},
      {"RIFFftypWAVE"s, "wav"},  // the RIFF tests come first
      {"fLaC\0\0\0\x22\x10\0\x10\0"s, "flac"},
      {"\x89PNG\r\n\x1a\n\0\0\0\x0d"s, "png"},
      {"\0\0\0\x20" "ftypM4A "s, "m4a"},
      {"\0\0\0\x18" "ftypheic"s, "heic"},
      {"\0\0\0\x18" "ftypheix"s, "heic"},
      {"\0\0\0\x18" "ftypmif1"s, "heic"},
      {"\0\0\0\x14" "ftypqt  "s, "mov"},
      {"\0\0\0\x1c" "ftypavif"s, "mp4"},
      {"\0\0\0\x18" "ftypcrx "s, "mp4"},
      {"\0\0\0\x18" "ftypm4a "s, "mp4"},  // brands compare case-sensitively
      {"ID3\x04\0\0\0\0\0\x23TI"s, "mp3"},
      {"ID3\x04" "ftypisom"s, "mp4"},  // the ftyp test comes before the ID3 test
      {"\xFF\xFB\x90\x64\0\0\0\0\0\0\0\0"s, nullptr},  // MP3 frame without a tag
      {"plain text here"s, nullptr},
      {"\x89PNG\r\n\x1a\n\0\0\0"s, nullptr},  // 11 bytes: too short even with a signature
      {""s, nullptr},
  };
  TempDir dir;
  int i = 0;
  for (const auto& r : rows) {
    // The names are bare numbers without an extension, so the answer can come from the content
    // alone.
    const fs::path p = dir / std::to_string(i++);
    write_file(p, r.head);
    const char* got = sniff_ext(p);
    // Compares text rather than pointers, and takes two nulls as equal, which the nullptr rows
    // need.
    EXPECT_STREQ(got, r.want) << r.head;
  }
  EXPECT_EQ(sniff_ext(dir.path), nullptr);
  EXPECT_EQ(sniff_ext(dir / "missing"), nullptr);
}

}  // namespace
}  // namespace vorl::meta
