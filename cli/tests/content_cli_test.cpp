// End-to-end runs that name files after their content: what was recognised in a preview is what
// the --apply after it uses, without recognising the images again.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "content/cache.h"
#include "testing.h"

using namespace vorl::testing;
namespace fs = std::filesystem;

namespace {

const fs::path fixtures = fs::path(VORL_SOURCE_DIR) / "tests/fixtures/content";

// Replaces the bytes of p in place with as many others, keeping its inode and times: only a
// cache keyed by those can still name it after its old content.
void overwrite_keeping_identity(const fs::path& p) {
  struct stat st{};
  ASSERT_EQ(::stat(p.c_str(), &st), 0);
  std::string junk(size_t(st.st_size), 'z');
  int fd = ::open(p.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, junk.data(), junk.size()), ssize_t(junk.size()));
  ::close(fd);
  const timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

TEST(ContentCli, PreviewThenApplyRecognisesOnce) {
  Sandbox e;
  fs::copy_file(fixtures / "receipt.png", e.work / "receipt.png");
  auto preview = e.run({"--recipe", "33", "receipt.png"});
  ASSERT_EQ(preview.status, 0) << preview.err;
  ASSERT_TRUE(preview.out.starts_with("receipt.png -> ACME MARKET Invoice")) << preview.out;
  fs::path cache = e.home / "Library/Application Support/Quorvane/cache/content";
  EXPECT_TRUE(fs::exists(cache));

  overwrite_keeping_identity(e.work / "receipt.png");
  auto apply = e.run({"--recipe", "33", "--apply", "receipt.png"});
  ASSERT_EQ(apply.status, 0) << apply.err;
  EXPECT_EQ(apply.out, preview.out + "renamed 1\n");
  std::string renamed = preview.out.substr(15, preview.out.size() - 16);
  EXPECT_EQ(tree(e.work), std::vector<std::string>{renamed});
  EXPECT_EQ(read_file(e.work / renamed), std::string(fs::file_size(fixtures / "receipt.png"), 'z'));

  // A file whose time changed is read again, and now holds nothing to read.
  const timespec times[2] = {{1788256800, 0}, {1788256800, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (e.work / renamed).c_str(), times, 0), 0);
  auto changed = e.run({"--recipe", "33", renamed});
  ASSERT_EQ(changed.status, 0) << changed.err;
  EXPECT_EQ(changed.out.substr(changed.out.find(" -> ")).find("ACME"), std::string::npos) << changed.out;

  // A damaged cache is no cache, and is written anew.
  write_file(cache, "VORLCC1\n" + std::string(40, '\xff'));
  fs::copy_file(fixtures / "receipt.png", e.work / "other.png");
  auto fresh = e.run({"--recipe", "33", "other.png"});
  ASSERT_EQ(fresh.status, 0) << fresh.err;
  EXPECT_TRUE(fresh.out.starts_with("other.png -> ACME MARKET Invoice")) << fresh.out;
  EXPECT_TRUE(vorl::content::decode_cache(read_file(cache)));
}

}  // namespace
