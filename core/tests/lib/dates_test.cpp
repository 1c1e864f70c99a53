/*
 * Checks the two date lookups against real files in a temporary folder. The fixture gives a file
 * known times, then tests write raw extended attributes and see whether last_opened uses them or
 * falls back to the access time.
 */
#include "lib/dates.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstring>

#include "testing.h"

namespace vorl {
namespace {

using namespace std::string_literals;
using testing::TempDir;
using testing::write_file;
namespace fs = std::filesystem;

TEST(DateAdded, NeverKnownOnLinux) {
  TempDir dir;
  write_file(dir / "f", "x");
  EXPECT_FALSE(date_added(dir / "f"));
}

class LastOpened : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(file, "x");
    // The two times differ, so returning the modification time by mistake would fail.
    const timespec times[2] = {{1700000000, 5}, {1600000000, 0}};  // access, modification
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    // Some file systems refuse user attributes; the tests are skipped there, since set could not
    // work.
    if (setxattr(file.c_str(), "user.probe", "1", 1, 0) != 0) GTEST_SKIP() << "no user xattrs here";
  }

  void set(const std::string& value) {
    ASSERT_EQ(setxattr(file.c_str(), kName, value.data(), value.size(), 0), 0) << std::strerror(errno);
  }

  // Packs seconds, then nanoseconds, as two 64-bit little-endian numbers, whatever the byte order
  // of the machine.
  static std::string le(uint64_t secs, uint64_t nanos) {
    std::string out(16, '\0');
    for (int i = 0; i < 8; ++i) {
      out[i] = static_cast<char>(secs >> (8 * i));
      out[8 + i] = static_cast<char>(nanos >> (8 * i));
    }
    return out;
  }

  static constexpr const char* kName = "user.com.apple.lastuseddate#PS";
  TempDir dir;
  // Must stay declared after dir, because members are initialized in that order.
  fs::path file = dir / "f";
  const Instant access{1700000000, 5};
};

TEST_F(LastOpened, ReadsTheAttributeElseTheAccessTime) {
  EXPECT_EQ(last_opened(file), access);
  set(le(1750000000, 123));
  EXPECT_EQ(last_opened(file), (Instant{1750000000, 123}));
  set(le(1750000000, 2'500'000'000));  // whole seconds carried out of the nanoseconds
  EXPECT_EQ(last_opened(file), (Instant{1750000002, 500'000'000}));
}

TEST_F(LastOpened, RefusesMalformedAttributes) {
  // One byte short, one byte long, seconds with all bits set, nanoseconds of 2^32, and no bytes:
  // each must fall back to the access time.
  for (const std::string& bad : {le(1, 0).substr(0, 15), le(1, 0) + "x", le(uint64_t(-1), 0), le(1, 1ull << 32), ""s}) {
    set(bad);
    EXPECT_EQ(last_opened(file), access) << bad.size();
  }
  EXPECT_FALSE(last_opened(dir / "missing"));
}

}  // namespace
}  // namespace vorl
