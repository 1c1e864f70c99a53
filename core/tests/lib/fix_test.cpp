/*
 * Checks how clashing rename targets get numbered names, and how such names are recognised again.
 * Most tests build items by hand, with the problem already set, and pass them to
 * resolve_conflicts_for, which rewrites targets and clears solved problems in place. Files written
 * to a temporary folder beforehand decide which names are taken, so they must exist before the
 * call. The last argument tells a copying batch from a moving one.
 */
#include "lib/fix.h"

#include <gtest/gtest.h>

#include "lib/numbered.h"
#include "platform/fs.h"
#include "testing.h"

namespace vorl {
namespace {

using testing::TempDir;
using testing::write_file;

struct FixTest : ::testing::Test {
  TempDir dir;
  Item item(const char* from, const char* to, std::optional<Problem> problem = std::nullopt) {
    return Item{SplitPath(dir / from), SplitPath(dir / to), problem};
  }
  // Strips the temporary folder, whose path differs from run to run, so that results compare with
  // plain names.
  std::vector<std::string> targets(const std::vector<Item>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(fs::relative(i.to.path(), dir.path).string());
    return out;
  }
};

// Names differing in case only collide where the folder ignores case, and only there.
TEST_F(FixTest, NumbersCollisionsFirstComeFirstServed) {
  for (auto f : {"1.jpg", "2.jpg", "3.jpg", "4.JPG", "Photo 2.jpg"}) write_file(dir / f, "");
  // Builds the batch anew for each run, because resolving changes the items it is given.
  auto batch = [&] {
    return std::vector<Item>{item("1.jpg", "Photo.jpg", Problem::Duplicate), item("2.jpg", "Photo.jpg", Problem::Duplicate),
                             item("3.jpg", "Photo.jpg", Problem::Duplicate), item("4.JPG", "photo.JPG", Problem::Duplicate)};
  };
  auto items = batch();
  resolve_conflicts_for(items, false);
  // Photo 2.jpg is on disk and is no source, so the second and third items skip to 3 and 4.
  EXPECT_EQ(targets(items), (std::vector<std::string>{"Photo.jpg", "Photo 3.jpg", "Photo 4.jpg", "photo.JPG"}));
  for (const auto& i : items) EXPECT_FALSE(i.problem);

  platform::declare_case_insensitive({dir.path});
  items = batch();
  resolve_conflicts_for(items, false);
  // The setting outlives the calls it affects, so the empty list withdraws it before other tests
  // run.
  platform::declare_case_insensitive({});
  // photo.JPG now equals Photo.jpg, and with 2, 3 and 4 taken it becomes number 5, in its own
  // spelling.
  EXPECT_EQ(targets(items), (std::vector<std::string>{"Photo.jpg", "Photo 3.jpg", "Photo 4.jpg", "photo 5.JPG"}));
}

TEST_F(FixTest, SplitsNamesLikeThePlanner) {
  fs::create_directory(dir / "Trip");
  for (auto f : {"a.tar.gz", "notes", ".rc"}) write_file(dir / f, "");
  for (auto f : {"archive.tar.gz", "Trip.2024", "notes.", ".bashrc"}) write_file(dir / f, "");
  // Each target is on disk already, so each item needs the number 2. It goes before the last
  // extension only. The source Trip is a folder, so .2024 is part of its name and the number
  // follows it.
  std::vector<Item> items{item("a.tar.gz", "archive.tar.gz", Problem::Exists), item("Trip", "Trip.2024", Problem::Exists),
                          item("notes", "notes.", Problem::Exists), item(".rc", ".bashrc", Problem::Exists)};
  resolve_conflicts_for(items, false);
  EXPECT_EQ(targets(items), (std::vector<std::string>{"archive.tar 2.gz", "Trip.2024 2", "notes 2", ".bashrc 2"}));
}

// Undo tells the numbered names that auto-fix, batches and undo make from any other name.
TEST_F(FixTest, NumberedNamesAreToldBack) {
  const std::pair<const char*, const char*> yes[] = {{"a 2.txt", "a.txt"},       {"notes 2", "notes."},
                                                     {".bashrc 12", ".bashrc"},  {"Trip.2024 2", "Trip.2024"},
                                                     {"Trip 2.2024", "Trip.2024"}, {"x 2", "x"}};
  // is_numbered is not told whether the name is a folder's, so it has to accept both places for
  // the number in Trip.2024.
  for (auto [at, name] : yes) EXPECT_TRUE(is_numbered(dir / at, dir / name)) << at << " of " << name;
  const std::pair<const char*, const char*> no[] = {{"a 2x.txt", "a.txt"}, {"a2.txt", "a.txt"},   {"b 2.txt", "a.txt"},
                                                    {"a .txt", "a.txt"},   {"a +2.txt", "a.txt"}, {"a.txt", "a.txt"}};
  // The number needs a space before it and nothing but digits: 2x, +2 and a missing number all
  // fail.
  for (auto [at, name] : no) EXPECT_FALSE(is_numbered(dir / at, dir / name)) << at << " of " << name;
  EXPECT_FALSE(is_numbered(dir / "sub/a 2.txt", dir / "a.txt"));
  EXPECT_EQ(numbered(dir / "notes.", 3, IsFolder::No), dir / "notes 3");
}

TEST_F(FixTest, SourcesAreFreeUnlessCopying) {
  write_file(dir / "a", "");
  write_file(dir / "b", "");
  // Both names are on disk, but each belongs to a source that moves away, so the swap needs no
  // numbers.
  std::vector<Item> swap{item("a", "b"), item("b", "a")};
  resolve_conflicts_for(swap, false);
  EXPECT_EQ(targets(swap), (std::vector<std::string>{"b", "a"}));

  TempDir out;
  write_file(out / "a", "");
  std::vector<Item> copies{Item{SplitPath(dir / "a"), SplitPath(out / "a"), Problem::Exists}};
  resolve_conflicts_for(copies, true);
  EXPECT_EQ(copies[0].to, out / "a 2");
}

TEST_F(FixTest, OtherProblemsStayAndStillTakeTheirNames) {
  // The first item keeps its problem and still occupies x, which pushes the second to "x 2".
  std::vector<Item> items{item("a", "x", Problem::TooLong), item("b", "x", Problem::Duplicate), item("c", "", Problem::Empty)};
  resolve_conflicts_for(items, false);
  EXPECT_EQ(items[0].problem, Problem::TooLong);
  EXPECT_EQ(items[1].to, dir / "x 2");
  EXPECT_FALSE(items[1].problem);
  EXPECT_EQ(items[2].problem, Problem::Empty);
}

TEST_F(FixTest, ManyEqualNamesStayFast) {
  std::vector<Item> items;
  // Trying numbers from 2 again for each item would take about 200 million probes here.
  for (int i = 0; i < 20000; ++i) items.push_back(item("src", "Same.txt", Problem::Duplicate));
  resolve_conflicts_for(items, false);
  EXPECT_EQ(items[0].to, dir / "Same.txt");
  EXPECT_EQ(items[1].to, dir / "Same 2.txt");
  EXPECT_EQ(items.back().to, dir / "Same 20000.txt");
}

}  // namespace
}  // namespace vorl
