// The metadata map of a path: file-system values, Finder attributes, PDF information, and the
// cache that reads each file once per modification time.
#include <gtest/gtest.h>
#include <plist/plist.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <fmt/format.h>

#include <algorithm>
#include <thread>

#include "media.h"
#include "meta/format.h"
#include "meta/read.h"
#include "meta/readers.h"
#include "meta/template.h"
#include "platform/fs.h"
#include "testing.h"

namespace vorl::meta {
namespace {

std::vector<std::string> keys(const Map& m) {
  std::vector<std::string> out;
  for (const auto& [k, v] : m.items) out.emplace_back(k);
  std::ranges::sort(out);
  return out;
}

std::optional<std::string> text(const Map& m, const char* token) {
  const Val* v = m.find(token);
  if (!v) return std::nullopt;
  return std::get<std::string>(v->v);
}

// Extended attributes need a file system that keeps user attributes.
bool set_xattr(const fs::path& p, const char* name, const std::string& value) {
  return ::setxattr(p.c_str(), name, value.data(), value.size(), 0) == 0;
}

std::string binary_plist(std::initializer_list<const char*> strings, bool with_number = false) {
  plist_t array = plist_new_array();
  for (const char* s : strings) plist_array_append_item(array, plist_new_string(s));
  if (with_number) plist_array_append_item(array, plist_new_uint(6));
  char* out = nullptr;
  uint32_t n = 0;
  plist_to_bin(array, &out, &n);
  std::string bytes(out, n);
  free(out);
  plist_free(array);
  return bytes;
}

TEST(Read, NamesFromThePath) {
  testing::TempDir dir;
  testing::write_file(dir / "Trip/photo.JPG", "not really a photo");
  fs::create_directories(dir / "Trip.2024");
  testing::write_file(dir / ".bashrc", "");
  testing::write_file(dir / "notes.", "");

  Map photo = read(dir / "Trip/photo.JPG");
  EXPECT_EQ(text(photo, "name"), "photo");
  EXPECT_EQ(text(photo, "ext"), "JPG");
  EXPECT_EQ(text(photo, "parent"), "Trip");
  EXPECT_EQ(text(photo, "kind"), "image");
  EXPECT_EQ(std::get<double>(photo.find("size")->v), 18);
  EXPECT_TRUE(photo.has("modified") && photo.has("today") && photo.has("opened"));

  Map folder = read(dir / "Trip.2024");
  EXPECT_EQ(text(folder, "name"), "Trip.2024");
  EXPECT_EQ(text(folder, "kind"), "folder");
  EXPECT_FALSE(folder.has("ext") || folder.has("size"));

  EXPECT_EQ(text(read(dir / ".bashrc"), "name"), ".bashrc");
  EXPECT_EQ(text(read(dir / ".bashrc"), "ext"), "");
  EXPECT_EQ(text(read(dir / "notes."), "name"), "notes");
  EXPECT_EQ(text(read(dir / "archive.tar.gz"), "name"), "archive.tar");
  EXPECT_EQ(text(read(dir / "Trip/x\xFF.jpg"), "name"), "x\uFFFD");

  // A path that does not exist: only what the path itself says. A bare name has an empty parent.
  EXPECT_EQ(keys(read("IMG_1.jpg")), (std::vector<std::string>{"ext", "kind", "name", "parent", "today"}));
  EXPECT_EQ(text(read("IMG_1.jpg"), "parent"), "");
  EXPECT_EQ(text(read(dir / "a/.."), "name"), "");
}

TEST(Read, FinderTagsAndLastOpened) {
  testing::TempDir dir;
  fs::path f = dir / "a.txt";
  testing::write_file(f, "x");
  if (!set_xattr(f, "user.vorl-probe", "1")) GTEST_SKIP() << "no user extended attributes here";
  const char* kTags = "user.com.apple.metadata:_kMDItemUserTags";

  ASSERT_TRUE(set_xattr(f, kTags, binary_plist({"Red\n6", "Work"})));
  EXPECT_EQ(text(read(f), "tags"), "Red Work");
  ASSERT_TRUE(set_xattr(f, kTags, binary_plist({"\n6", "Work"})));  // a colour without a name keeps its blank
  EXPECT_EQ(text(read(f), "tags"), " Work");
  ASSERT_TRUE(set_xattr(f, kTags, binary_plist({"Red"}, true)));  // not all strings: no tags
  EXPECT_FALSE(read(f).has("tags"));
  ASSERT_TRUE(set_xattr(f, kTags, binary_plist({})));
  EXPECT_FALSE(read(f).has("tags"));
  ASSERT_TRUE(set_xattr(f, kTags, binary_plist({""})));  // one empty name still counts as tags
  EXPECT_TRUE(read(f).has("tags"));
  ::removexattr(f.c_str(), kTags);
  ASSERT_TRUE(set_xattr(f, "user.xdg.tags", "Red, Work,,"));
  EXPECT_EQ(text(read(f), "tags"), "Red Work");

  // Finder's date last opened: 64-bit seconds and nanoseconds, little-endian; else the access time.
  auto le = [](uint64_t v) {
    std::string s;
    for (int i = 0; i < 8; ++i) s += char(v >> (8 * i));
    return s;
  };
  ASSERT_TRUE(set_xattr(f, "user.com.apple.lastuseddate#PS", le(1790510591) + le(1500000000)));
  EXPECT_EQ(std::get<Instant>(read(f).find("opened")->v), (Instant{1790510592, 500000000}));
  // An attribute that holds no valid date counts as none.
  ASSERT_TRUE(set_xattr(f, "user.com.apple.lastuseddate#PS", le(uint64_t(-5)) + le(0)));
  EXPECT_EQ(std::get<Instant>(read(f).find("opened")->v), platform::status(f)->accessed);
  ASSERT_TRUE(set_xattr(f, "user.com.apple.lastuseddate#PS", "short"));
  EXPECT_EQ(std::get<Instant>(read(f).find("opened")->v), platform::status(f)->accessed);
}

TEST(Read, PdfInformation) {
  testing::TempDir dir;
  auto info = [&](const std::string& entries) {
    testing::write_file(dir / "doc.pdf", testing::media::pdf(entries));
    Map m = read(dir / "doc.pdf");
    return text(m, "title").value_or("-") + "|" + text(m, "author").value_or("-");
  };
  EXPECT_EQ(info("/Title (   ) /Author (  Jane Doe  )"), "-|Jane Doe");
  EXPECT_EQ(info("/Title <FEFF00430061006600E9002003A9D83DDE00>"), "Caf\u00E9 \u03A9\U0001F600|-");
  // Strings without a byte-order mark are PDFDocEncoding: 0x92 is the trade mark sign.
  EXPECT_EQ(info("/Title (Caf\\351) /Author (O\\222Brien)"), "Caf\u00E9|O\u2122Brien");
  EXPECT_EQ(info("/Title (Report\\000\\000)"), "Report|-");
  EXPECT_EQ(info("/Title <EFBBBF436166C3A9>"), "Caf\u00E9|-");
  EXPECT_EQ(info(""), "-|-");
  // A line break in a title is a space in a name.
  EXPECT_EQ(info("/Title (Draft \\r\\n  two\\tlines) /Author (A\\nB)"), "Draft two lines|A B");
  testing::write_file(dir / "doc.pdf", "%PDF-1.4 and then nothing");
  EXPECT_FALSE(read(dir / "doc.pdf").has("title"));
}

TEST(Read, PdfPagesSubjectKeywordsAndCreationDate) {
  testing::TempDir dir;
  testing::write_file(dir / "doc.pdf", testing::media::pdf("/Subject ( Taxes ) /Keywords (2024, receipts) "
                                                          "/CreationDate (D:20240131235959+01'00')"));
  Map m = read(dir / "doc.pdf");
  EXPECT_EQ(text(m, "subject"), "Taxes");
  EXPECT_EQ(text(m, "keywords"), "2024, receipts");
  EXPECT_EQ(std::get<double>(m.find("pages")->v), 1);
  EXPECT_EQ(std::get<Instant>(m.find("written")->v).secs, 1706741999);  // 22:59:59 UTC
  // A date that is no date, and no information at all: the page count still.
  testing::write_file(dir / "doc.pdf", testing::media::pdf("/CreationDate (yesterday)"));
  m = read(dir / "doc.pdf");
  EXPECT_FALSE(m.has("written"));
  EXPECT_EQ(std::get<double>(m.find("pages")->v), 1);
}

TEST(Read, SpecialFilesAreNotOpened) {
  testing::TempDir dir;
  fs::path fifo = dir / "pipe.jpg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Map m = read(fifo);  // would block for ever if a reader opened it
  EXPECT_EQ(text(m, "kind"), "image");
  EXPECT_EQ(date_taken(fifo), std::nullopt);
}

// A path its folder's listing showed as a regular file is opened at once, without its status; by
// then it may have become a link or a FIFO (or been one all along, if the caller erred). Only a
// regular file is ever read, a link still leads to its target, and nothing blocks. The file's size
// is learnt from reading it, or asked of it when it is longer than what is read ahead.
TEST(Cache, ListedFilesAreReadOnlyWhileRegular) {
  testing::TempDir dir;
  testing::write_file(dir / "song.mp3", testing::media::mp3({{"TIT2", "Night Drive"}}));
  const std::string long_song = testing::media::mp3({{"TIT2", "Long Drive"}}, 400);
  ASSERT_GT(long_song.size(), Source::kHead);
  testing::write_file(dir / "long.mp3", long_song);
  fs::create_symlink("song.mp3", dir / "link.mp3");
  ASSERT_EQ(::mkfifo((dir / "pipe.mp3").c_str(), 0600), 0);
  fs::create_symlink("pipe.mp3", dir / "to-pipe.mp3");
  fs::create_directory(dir / "folder.mp3");
  struct Row {
    const char* name;
    const char* expanded;
  } rows[] = {
      {"song.mp3", "Night Drive song audio"},
      {"long.mp3", "Long Drive long audio"},
      {"link.mp3", "Night Drive link audio"},
      {"pipe.mp3", "pipe audio"},
      {"to-pipe.mp3", "to-pipe audio"},
      {"folder.mp3", "folder.mp3 folder"},
  };
  for (const Row& r : rows) {
    for (Listed listed : {Listed::RegularFile, Listed::Unknown})
      EXPECT_EQ(expand("[{title} ]{name} {kind}", dir / r.name, listed), r.expanded) << r.name;
    // A token that needs the status has it taken, listed or not.
    EXPECT_EQ(expand("[{size:b}]", dir / r.name, Listed::RegularFile), expand("[{size:b}]", dir / r.name))
        << r.name;
  }
  EXPECT_EQ(expand("{size:b}", dir / "long.mp3", Listed::RegularFile), std::to_string(long_song.size()));

  auto opened = platform::open_listed(dir / "song.mp3");
  ASSERT_TRUE(opened);
  EXPECT_EQ(platform::status(*opened)->inode, platform::status(dir / "song.mp3")->inode);
  for (const char* refused : {"link.mp3", "missing.mp3"}) EXPECT_FALSE(platform::open_listed(dir / refused)) << refused;
}

TEST(Cache, ReadsOncePerModificationTime) {
  testing::TempDir dir;
  fs::path f = dir / "song.mp3";
  testing::write_file(f, testing::media::mp3({{"TPE1", "Nova Lane"}, {"TIT2", "Night Drive"}}));
  // Maps are worked out for the tokens that templates have named so far: these are all of them.
  expand("{artist} {title} {ext} {name} {kind}", dir / "other.mp3");
  const uint64_t before = read_count();
  EXPECT_EQ(expand("[{artist} - ]{title}", f), "Nova Lane - Night Drive");
  EXPECT_EQ(expand("{title} {ext} {name}", f), "Night Drive mp3 song");
  EXPECT_EQ(expand("{title}", dir / "." / "song.mp3"), "Night Drive");  // the same path by components
  EXPECT_EQ(read_count(), before + 1);

  // A template without placeholders never touches the file.
  EXPECT_EQ(expand("plain [text] {foo}", dir / "missing.mp3"), "plain [text] {foo}");
  EXPECT_EQ(read_count(), before + 1);

  // A new modification time is a new file.
  testing::write_file(f, testing::media::mp3({{"TIT2", "Second Take"}}));
  timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 5}};
  ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
  EXPECT_EQ(expand("[{artist} - ]{title}", f), "Second Take");
  EXPECT_EQ(read_count(), before + 2);

  // A path that cannot be examined has no modification time, and that too is a key.
  EXPECT_EQ(expand("{name}", dir / "missing.mp3"), "missing");
  EXPECT_EQ(expand("{kind}", dir / "missing.mp3"), "audio");
  EXPECT_EQ(read_count(), before + 3);
}

// A file's map holds the values of the tokens named so far, not of every token: a template that
// names a new one may read the file again (not if an earlier test named it), and from then on
// every file is read for it at once.
TEST(Cache, ReadsAgainForATokenNamedForTheFirstTime) {
  testing::TempDir dir;
  for (const char* f : {"one.txt", "two.txt"}) testing::write_file(dir / f, "x");
  const std::string folder = dir.path.filename().string();
  const uint64_t before = read_count();
  EXPECT_EQ(expand("{name}", dir / "one.txt"), "one");
  EXPECT_EQ(expand("{parent} {name}", dir / "one.txt"), folder + " one");
  EXPECT_LE(read_count(), before + 2);
  const uint64_t after_one = read_count();
  EXPECT_EQ(expand("{name}", dir / "two.txt"), "two");
  EXPECT_EQ(expand("{parent} {name}", dir / "two.txt"), folder + " two");
  EXPECT_EQ(read_count(), after_one + 1);
}

// Attributes and audio properties are asked for only by templates that use them; a map read
// without them is read again for one that does, and then serves both.
TEST(Cache, ReadsCostlyPartsWhenATemplateAsks) {
  testing::TempDir dir;
  fs::path f = dir / "song.mp3";
  testing::write_file(f, testing::media::mp3({{"TIT2", "Night Drive"}}, 400));
  const uint64_t before = read_count();
  EXPECT_EQ(expand("{title}[ {duration}]", f), "Night Drive 0m10s");
  fs::path g = dir / "other.mp3";
  testing::write_file(g, testing::media::mp3({{"TIT2", "Day Drive"}}, 400));
  EXPECT_EQ(expand("{title}", g), "Day Drive");
  EXPECT_EQ(expand("{title} {duration} {bitrate} {samplerate} {channels}", g), "Day Drive 0m10s 128 44100 1");
  EXPECT_EQ(expand("[{duration}]", g), "0m10s");
  EXPECT_EQ(read_count(), before + 3);
}

TEST(Cache, ReadsAttributesWhenATemplateAsks) {
  testing::TempDir dir;
  fs::path f = dir / "a.txt";
  testing::write_file(f, "x");
  if (!set_xattr(f, "user.xdg.tags", "Red, Work")) GTEST_SKIP() << "no user extended attributes here";
  expand("{name} {kind} {tags} {opened}", dir / "other.txt");  // names the tokens below (see above)
  const uint64_t before = read_count();
  EXPECT_EQ(expand("{name}[ {kind}]", f), "a document");
  EXPECT_EQ(expand("{name}[ {tags}]", f), "a Red Work");
  EXPECT_EQ(expand("[{opened:%Y} ]{tags}", f).size(), std::string("2026 Red Work").size());
  EXPECT_EQ(expand("{name}", f), "a");
  EXPECT_EQ(read_count(), before + 2);
}

TEST(Cache, SharedBetweenThreads) {
  testing::TempDir dir;
  std::vector<std::string> names;
  for (int i = 0; i < 8; ++i) names.push_back(fmt::format("f{}", i));
  for (const auto& n : names) testing::write_file(dir / (n + ".txt"), "x");
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int round = 0; round < 50; ++round)
        for (const auto& n : names)
          if (expand("{name}", dir / (n + ".txt")) != n) ++wrong;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace vorl::meta
