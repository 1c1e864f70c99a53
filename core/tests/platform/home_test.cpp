/*
 * Checks that support_dir builds on HOME when it is an absolute path, and on the home directory
 * from the password database when HOME is unset, empty or relative. Also checks that check_private
 * judges a file by its mode and its owner, and fails for a missing one.
 */
#include "platform/home.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "testing.h"

namespace vorl::platform {
namespace {

namespace fs = std::filesystem;
using vorl::testing::TempDir;
using vorl::testing::write_file;

// HOME for the life of the object (unset for nullptr), then the previous value again.
struct ScopedHome {
  // Empty means HOME was unset, which differs from set to an empty string; the destructor restores
  // either state.
  std::optional<std::string> old;
  explicit ScopedHome(const char* home) {
    // Copied before the change below, since setenv may invalidate the pointer getenv returned.
    if (const char* h = std::getenv("HOME")) old = h;
    home ? setenv("HOME", home, 1) : unsetenv("HOME");
  }
  ~ScopedHome() { old ? setenv("HOME", old->c_str(), 1) : unsetenv("HOME"); }
};

TEST(Home, SupportFolderIsNeverRelative) {
  const std::string db = getpwuid(getuid())->pw_dir;
  struct Case { const char* home; std::string want; };
  const Case cases[] = {
      {"/home/someone", "/home/someone"},
      {nullptr, db},
      {"", db},
      {"relative/home", db},
      {".", db},
  };
  for (const auto& c : cases) {
    ScopedHome h(c.home);
    auto dir = support_dir();
    ASSERT_TRUE(dir) << (c.home ? c.home : "unset");
    EXPECT_EQ(*dir, fs::path(c.want) / "Library/Application Support/Quorvane") << (c.home ? c.home : "unset");
  }
}

TEST(Home, PrivateMeansOwnedAndWritableByNoOneElse) {
  TempDir dir;
  write_file(dir / "f", "");
  struct Case { mode_t mode; bool ok; };
  // Being readable by others is fine, as 0644 shows; write permission for others alone, as in
  // 0602, is enough to refuse.
  const Case cases[] = {{0600, true}, {0644, true}, {0602, false}, {0666, false}};
  for (const auto& c : cases) {
    ASSERT_EQ(chmod((dir / "f").c_str(), c.mode), 0);
    EXPECT_EQ(check_private(dir / "f").has_value(), c.ok) << std::oct << c.mode;
  }
  if (geteuid() == 0) {  // a file of somebody else's
    // The loop left the mode at 0666; with 0600 the foreign owner is the sole reason to refuse.
    ASSERT_EQ(chmod((dir / "f").c_str(), 0600), 0);
    ASSERT_EQ(chown((dir / "f").c_str(), 65534, 65534), 0);
    auto r = check_private(dir / "f");
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message.find("can be changed by other users"), std::string::npos);
  }
  EXPECT_FALSE(check_private(dir / "missing"));
}

}  // namespace
}  // namespace vorl::platform
