#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/fs.h"
#include "testing.h"

namespace vorl::platform {
namespace {

using vorl::testing::TempDir;
using vorl::testing::write_file;
namespace fs = std::filesystem;

// What open_listed gives for p: the file's bytes, or "-" when it does not open.
std::string listed(const fs::path& p) {
  auto f = open_listed(p);
  if (!f) return "-";
  f->size = 1 << 10;
  std::string bytes;
  if (!read_into(*f, 0, f->size, bytes, Reads::Once)) return "unreadable";
  return bytes;
}

size_t open_descriptors() {
  return static_cast<size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// Files opened beside each other come from the folder their path names: the one held while the
// scope lives, or the path's own answer once that folder no longer has the name, and never a
// folder held in an earlier scope.
TEST(NearbyOpens, ReadFromTheFolderThePathNames) {
  TempDir dir;
  const fs::path d = dir / "photos";
  for (const char* name : {"a", "b", "c"}) write_file(d / name, std::string("old ") + name);
  fs::create_symlink("a", d / "link");
  const size_t descriptors = open_descriptors();
  {
    const NearbyOpens scope;
    for (const char* name : {"a", "b", "c"}) EXPECT_EQ(listed(d / name), std::string("old ") + name);
    EXPECT_EQ(listed(d / "link"), "-");  // a final link is never followed
    EXPECT_EQ(listed(d / "missing"), "-");

    // The held folder moves away and another takes its name: a name only the new one has is
    // still found by the path.
    fs::rename(d, dir / "moved");
    write_file(d / "d", "new d");
    EXPECT_EQ(listed(d / "d"), "new d");
  }
  EXPECT_EQ(open_descriptors(), descriptors);

  fs::remove_all(d);
  for (const char* name : {"a", "b"}) write_file(d / name, std::string("new ") + name);
  EXPECT_EQ(listed(d / "a"), "new a");  // outside any scope
  const NearbyOpens scope;
  for (const char* name : {"a", "b", "a"}) EXPECT_EQ(listed(d / name), std::string("new ") + name);
  EXPECT_EQ(listed(dir / "moved" / "c"), "old c");
}

}  // namespace
}  // namespace vorl::platform
