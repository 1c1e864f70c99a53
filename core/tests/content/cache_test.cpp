/*
 * Tests the store that keeps words drawn from files between runs. The fixture imitates runs in one
 * process: new_run points the cache at a temporary home, words_of asks for a file's words, and
 * save_cache writes them for the next new_run to find. A hit shows as an unchanged produced count.
 * Other tests work on the encoded file directly, to damage it, fill it or read back what was
 * saved, and one lets two real processes compete for it.
 */
#include "content/cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "content/describe.h"
#include "testing.h"

namespace vorl::content {
namespace {

using testing::TempDir;
using testing::write_file;
namespace fs = std::filesystem;

const fs::path fixtures = fs::path(VORL_SOURCE_DIR) / "tests/fixtures/content";

// Sets access and modification time alike, to a whole second. A failed assertion here leaves only
// this helper; the calling test goes on.
void set_mtime(const fs::path& p, int64_t secs) {
  const timespec times[2] = {{secs, 0}, {secs, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

// Each use_support_dir starts what a new run would see; the tests end with no cache.
class ContentCache : public ::testing::Test {
 protected:
  // Must stay declared before file, whose initialiser uses it.
  TempDir home;
  fs::path file = home / "cache/content";
  // Counts how often the producer in words_of had to run.
  int produced = 0;

  // The support folder is shared by the whole process, so it is unset before the next test.
  void TearDown() override { use_support_dir({}); }
  void new_run() { use_support_dir(home.path); }

  // The argument w is what the producer would answer. Passing different words than before tells a
  // stored answer from a fresh one.
  std::optional<std::string> words_of(const fs::path& p, Source s, std::optional<std::string> w = "Invoice 2291") {
    return remembered(p, s, [&] {
      ++produced;
      return w;
    });
  }
};

TEST_F(ContentCache, KeptBetweenRunsUntilTheFileChanges) {
  write_file(home / "scan.pdf", "%PDF one");
  write_file(home / "blank.pdf", "%PDF two");
  new_run();
  EXPECT_EQ(words_of(home / "scan.pdf", Source::PdfText), "Invoice 2291");
  EXPECT_EQ(words_of(home / "blank.pdf", Source::PdfText, std::nullopt), std::nullopt);
  EXPECT_EQ(produced, 2);
  ASSERT_TRUE(save_cache());

  new_run();
  EXPECT_EQ(words_of(home / "scan.pdf", Source::PdfText, "other"), "Invoice 2291");
  // "No words" is an answer worth storing: without it, a blank scan would be examined again on
  // every run.
  EXPECT_EQ(words_of(home / "blank.pdf", Source::PdfText, "other"), std::nullopt);  // nothing is kept too
  EXPECT_EQ(produced, 2);
  // Renamed, as --apply does: the same file.
  fs::rename(home / "scan.pdf", home / "Invoice 2291.pdf");
  EXPECT_EQ(words_of(home / "Invoice 2291.pdf", Source::PdfText, "other"), "Invoice 2291");
  EXPECT_EQ(produced, 2);

  // Another question about the same file, a new time, a new size: described again.
  EXPECT_EQ(words_of(home / "Invoice 2291.pdf", Source::ImageText, "text"), "text");
  // Content and size stay as they were, so only the time can cause the miss.
  set_mtime(home / "Invoice 2291.pdf", 1788256800);
  EXPECT_EQ(words_of(home / "Invoice 2291.pdf", Source::PdfText, "dated"), "dated");
  write_file(home / "blank.pdf", "%PDF two, longer");
  EXPECT_EQ(words_of(home / "blank.pdf", Source::PdfText, "longer"), "longer");
  // Two from the first run, then one each for the other source, the new time and the new size.
  EXPECT_EQ(produced, 5);
}

TEST_F(ContentCache, NewModelsMissOnlyForLabels) {
  write_file(home / "photo.jpg", "jpeg");
  new_run();
  words_of(home / "photo.jpg", Source::ImageLabels);
  words_of(home / "photo.jpg", Source::ImageText);
  ASSERT_TRUE(save_cache());
  // Labels depend on the model files as well as on the image, so a new file there outdates stored
  // labels but not recognised text.
  write_file(home / "models/labels.txt", "cat\n");
  new_run();
  words_of(home / "photo.jpg", Source::ImageText);
  EXPECT_EQ(produced, 2);
  words_of(home / "photo.jpg", Source::ImageLabels);
  EXPECT_EQ(produced, 3);
}

TEST_F(ContentCache, OnlyWithAnAbsoluteSupportFolder) {
  write_file(home / "scan.pdf", "%PDF");
  for (fs::path support : {fs::path(), fs::path("relative/home")}) {
    use_support_dir(support);
    words_of(home / "scan.pdf", Source::PdfText);
    words_of(home / "scan.pdf", Source::PdfText);
    ASSERT_TRUE(save_cache());
  }
  // Two unusable folders with two calls each: nothing is remembered even within a run, yet saving
  // still reports success.
  EXPECT_EQ(produced, 4);
  EXPECT_FALSE(fs::exists("relative"));
  // Folders and missing files are never kept.
  new_run();
  words_of(home.path, Source::PdfText);
  words_of(home / "missing.pdf", Source::PdfText);
  words_of(home / "missing.pdf", Source::PdfText);
  // The folder once and the missing file twice, on top of the 4 above.
  EXPECT_EQ(produced, 7);
}

TEST(ContentCacheFile, EveryDamageIsSeen) {
  // The negative time lies before 1970 and must keep its sign; the absent words must not come back
  // as an empty string.
  std::vector<CacheEntry> entries = {
      {1, 2, 3, -4, Source::ImageLabels, 5, 6, "beach sky"},
      {7, 8, 9, 10, Source::PdfText, 11, 12, std::nullopt},
  };
  std::string bytes = encode_cache(entries);
  auto back = decode_cache(bytes);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 2u);
  EXPECT_EQ((*back)[0].modified_ns, -4);
  EXPECT_EQ((*back)[0].source, Source::ImageLabels);
  EXPECT_EQ((*back)[0].words, "beach sky");
  EXPECT_EQ((*back)[1].words, std::nullopt);
  EXPECT_EQ((*back)[1].used, 12);
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::string flipped = bytes;
    // Flips a single bit in each byte in turn. The whole file must be refused, not just the record
    // that was hit.
    flipped[i] ^= 0x20;
    EXPECT_EQ(decode_cache(flipped), std::nullopt) << "byte " << i;
    // Cut anywhere, even between records, is damage too.
    EXPECT_EQ(decode_cache(bytes.substr(0, i)), std::nullopt) << "cut at " << i;
  }
}

TEST_F(ContentCache, DamagedFileIsIgnoredAndWrittenAnew) {
  write_file(home / "scan.pdf", "%PDF");
  write_file(file, "VORLCC1\n\x02garbage");
  new_run();
  words_of(home / "scan.pdf", Source::PdfText);
  ASSERT_TRUE(save_cache());
  auto entries = decode_cache(testing::read_file(file));
  ASSERT_TRUE(entries);
  // Only the new entry: nothing is salvaged from the damaged file, which the save replaces.
  EXPECT_EQ(entries->size(), 1u);
}

TEST_F(ContentCache, BoundedKeepingTheMostRecentlyUsed) {
  // Older runs filled it with words that together exceed the bound; one has just been used.
  std::vector<CacheEntry> old;
  // 200 entries of 60 KiB come to about 11.7 MiB. The last use rises with the inode, so 199 is the
  // most recent and 0 the first to go.
  for (int i = 0; i < 200; ++i)
    old.push_back({1, uint64_t(i), 1, 0, Source::PdfText, 0, 1000 + i, std::string(60 << 10, 'w')});
  write_file(file, encode_cache(old));
  write_file(home / "scan.pdf", "%PDF");
  write_file(home / "long.pdf", "%PDF long");
  new_run();
  words_of(home / "scan.pdf", Source::PdfText);
  words_of(home / "long.pdf", Source::PdfText, std::string(cache_max_words_bytes + 1, 'x'));  // too long to keep
  ASSERT_TRUE(save_cache());
  auto bytes = testing::read_file(file);
  EXPECT_LE(bytes.size(), cache_max_bytes);
  auto entries = decode_cache(bytes);
  ASSERT_TRUE(entries);
  // Guards against trimming far more than the bound requires.
  EXPECT_GT(entries->size(), 100u);
  EXPECT_EQ(entries->front().words, "Invoice 2291");
  EXPECT_EQ(entries->at(1).inode, 199u);
  // Of n entries one is new, so n - 1 old ones remain, counting down from 199. With 140 entries
  // the last is 200 - 140 + 1 = 61.
  EXPECT_EQ(entries->back().inode, 200 - entries->size() + 1);
  new_run();
  words_of(home / "long.pdf", Source::PdfText);
  // The overlong words were returned in the first run but not stored, so they are produced again:
  // scan once, long twice.
  EXPECT_EQ(produced, 3);
}

// Runs that save at the same time lose entries at worst; a reader never sees a broken file.
TEST_F(ContentCache, TwoProcessesSavingAtOnce) {
  const int rounds = 40;
  std::vector<pid_t> children;
  for (int c = 0; c < 2; ++c) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // A child cannot report test failures to the parent, so its exit code tells which step
      // failed: 2 writing the file, 3 saving, 4 reading the cache back.
      int status = 0;
      for (int i = 0; i < rounds && status == 0; ++i) {
        // The names differ by child and round, so the processes contend only for the cache.
        fs::path p = home / fmt::format("c{}-{}.pdf", c, i);
        int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::write(fd, "%PDF", 4) != 4) status = 2;
        ::close(fd);
        new_run();
        remembered(p, Source::PdfText, [] { return std::optional<std::string>("words"); });
        if (!save_cache()) status = 3;
        // The other child may be replacing the file at this very moment; a complete version must
        // be readable all the same.
        if (!decode_cache(testing::read_file(file))) status = 4;
      }
      // Leaves without running the destructors and exit handlers inherited from the parent, and
      // keeps the child from going on with the tests.
      _exit(status);
    }
    children.push_back(pid);
  }
  // Both children must have ended before the final state is read.
  for (pid_t pid : children) {
    int status = -1;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  auto entries = decode_cache(testing::read_file(file));
  ASSERT_TRUE(entries);
  // How many entries survive depends on timing, so only their presence is checked.
  EXPECT_FALSE(entries->empty());
  EXPECT_EQ(testing::tree(home / "cache"), std::vector<std::string>{"content"});  // no temporary files left
}

// What a preview and the --apply after it do: the second process finds the recognised words.
TEST_F(ContentCache, ImageRecognisedOnceAcrossRuns) {
  // Works on a copy, because the test changes the modification time later.
  fs::copy_file(fixtures / "receipt.png", home / "receipt.png");
  new_run();
  // The counter runs for the whole process, so only differences from here on mean anything.
  uint64_t before = vision_runs();
  EXPECT_EQ(describe(home / "receipt.png", ContentMode::Text, 3), "ACME MARKET Invoice");
  ASSERT_TRUE(save_cache());
  new_run();
  // Another spelling of the path, which this process has not described yet.
  EXPECT_EQ(describe(home.path / "." / "receipt.png", ContentMode::Text, 4), "ACME MARKET Invoice 2291");
  EXPECT_EQ(vision_runs() - before, 1u);
  set_mtime(home / "receipt.png", 1788256800);
  EXPECT_EQ(describe(home.path / "./." / "receipt.png", ContentMode::Text, 1), "ACME");
  // The new time outdates the stored text, which costs exactly one more recognition.
  EXPECT_EQ(vision_runs() - before, 2u);
}

}  // namespace
}  // namespace vorl::content
