/*
 * Checks which kind name a path is given, first from its extension alone and then from what is on
 * disk. The table uses paths that the test never creates, so their answers come from the text of
 * the path. The second test creates real entries in a temporary folder to show that being a
 * directory overrides the extension. Names are compared as C strings, by content.
 */
#include "meta/kind.h"

#include <gtest/gtest.h>

#include "testing.h"

namespace vorl::meta {
namespace {

TEST(Kind, ByExtension) {
  // Only the last extension of the last component counts: "backup.tar.gz" goes by gz, while
  // "a.pdf/.." ends in ".." and has none.
  struct Row {
    const char* path;
    const char* want;
  } rows[] = {
      {"Photo.JPG", "image"},      {"photo.jpeg", "image"},      {"photo.Jpg", "image"},
      {"x/IMG.HEIC", "image"},     {"raw.CR3", "image"},         {"song.AIFF", "audio"},
      {"song.aif", "audio"},       {"a.oga", "audio"},           {"a.spx", "audio"},
      {"a.WV", "audio"},           {"a.ape", "audio"},           {"a.mpc", "audio"},
      {"backup.tar.gz", "archive"}, {"report.PDF", "pdf"},       {"Budget.numbers", "document"},
      {"Slides.key", "document"},  {"clip.m2ts", "video"},       {"x.mov", "video"},
      {".jpg", "file"},            {"notes.", "file"},           {"README", "file"},
      {"page.htm", "file"},        {"a.jpe", "file"},            {"a.tgz", "file"},
      {"a.mpg", "file"},           {"a.epub", "file"},           {"a.jpgx", "file"},
      {"a.jp", "file"},            {"no/..", "file"},             {"", "file"},
      {"a.pdf/..", "file"},        {"a.\xFF", "file"},           {"a.numbersnumbers", "file"},
      {"a.\u212Aey", "document"},  // full lower-casing: the Kelvin sign becomes k
      {"a.Ｊpg", "file"},
  };
  for (const auto& r : rows) EXPECT_STREQ(kind(r.path), r.want) << r.path;
  EXPECT_STREQ(kind_of_extension("webm"), "video");
  // Here the extension must already be in lower case; kind() accepts either case.
  EXPECT_STREQ(kind_of_extension("WEBM"), "file");
}

TEST(Kind, FoldersWhateverTheirName) {
  testing::TempDir dir;
  std::filesystem::create_directory(dir / "Trip.jpg");
  testing::write_file(dir / "real.folder", "");
  std::filesystem::create_directory_symlink(dir / "Trip.jpg", dir / "link.pdf");
  EXPECT_STREQ(kind(dir / "Trip.jpg"), "folder");
  EXPECT_STREQ(kind(dir / "link.pdf"), "folder");  // links are followed
  EXPECT_STREQ(kind(dir / "real.folder"), "file");
  EXPECT_STREQ(kind(dir.path), "folder");
}

}  // namespace
}  // namespace vorl::meta
