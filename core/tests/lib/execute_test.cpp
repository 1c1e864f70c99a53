#include "lib/execute.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <random>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/path.h"
#include "lib/journal.h"
#include "lib/pending.h"
#include "lib/undo.h"
#include "platform/fs.h"
#include "split_paths.h"
#include "testing.h"

namespace vorl {
namespace {

using testing::read_file;
using testing::snapshot;
using testing::TempDir;
using testing::write_file;

struct ExecuteTest : ::testing::Test {
  TempDir dir, home;
  fs::path hist = home / "history";
  // The batches here count renames as in a folder that ignores case, where a change of case takes
  // two; CaseChangeIsOneRenameWhereCaseCounts shows the other kind.
  void SetUp() override { platform::declare_case_insensitive({dir.path}); }
  void TearDown() override {
    platform::clear_faults();
    platform::declare_case_insensitive({});
  }

  Item move(const std::string& from, const std::string& to) { return Item{SplitPath(dir / from), SplitPath(dir / to), {}, {}}; }
  // Each file holds its own name, so a lost, swapped or doubled file shows.
  void files(std::initializer_list<const char*> names) {
    for (auto n : names) write_file(dir / n, n);
  }
  std::vector<fs::path> journals() { return history(hist); }
  std::expected<Report, RenameError> run(const std::vector<Item>& items, bool skip = false, bool copy = false) {
    return rename_with(items, hist, RenameOptions{nullptr, copy, skip});
  }
};

TEST_F(ExecuteTest, SwapsCyclesChainsAndCaseChanges) {
  files({"a", "b", "x", "y", "z", "c1", "c2", "IMG.JPG", "plain"});
  std::atomic<size_t> progress = 0;
  auto r = rename_with({move("a", "b"), move("b", "a"), move("x", "y"), move("y", "z"), move("z", "x"), move("c1", "c2"),
                        move("c2", "c3"), move("IMG.JPG", "IMG.jpg"), move("plain", "new")},
                       hist, RenameOptions{&progress, false, false});
  ASSERT_TRUE(r) << display(r.error());
  EXPECT_EQ(progress, 9u);
  EXPECT_EQ(snapshot(dir.path), (std::map<std::string, std::string>{{"b", "a"}, {"a", "b"}, {"y", "x"}, {"z", "y"},
                                                                     {"x", "z"}, {"c2", "c1"}, {"c3", "c2"},
                                                                     {"IMG.jpg", "IMG.JPG"}, {"new", "plain"}}));
  EXPECT_EQ(r->renamed.size(), 9u);
  EXPECT_EQ(r->renamed[0], (Pair{dir / "a", dir / "b"}));
  ASSERT_TRUE(r->journal);
  EXPECT_EQ(journals(), std::vector<fs::path>{*r->journal});
  EXPECT_EQ(read_journal(*r->journal)->pairs.size(), 9u);
}

// A change of case only is one rename where the folder tells case apart, two (through a temporary
// name) where it does not.
TEST_F(ExecuteTest, CaseChangeIsOneRenameWhereCaseCounts) {
  files({"IMG.JPG"});
  platform::declare_case_insensitive({});
  platform::fail_nth(platform::Op::Rename, 2, EIO);
  auto r = run({move("IMG.JPG", "IMG.jpg")});
  ASSERT_TRUE(r) << display(r.error());
  EXPECT_EQ(snapshot(dir.path), (std::map<std::string, std::string>{{"IMG.jpg", "IMG.JPG"}}));

  platform::declare_case_insensitive({dir.path});
  platform::fail_nth(platform::Op::Rename, 2, EIO);
  r = run({move("IMG.jpg", "img.jpg")});
  EXPECT_FALSE(r);
  EXPECT_EQ(snapshot(dir.path), (std::map<std::string, std::string>{{"IMG.jpg", "IMG.JPG"}}));
}

// A target inside a folder that the same group renames is not there once the folder has moved.
TEST_F(ExecuteTest, TargetInsideAFolderOfTheSameGroupFails) {
  files({"a/keep", "c"});
  const auto before = snapshot(dir.path);
  auto r = run({move("c", "a/c"), move("a", "b")});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().io.code, ENOENT);
  EXPECT_EQ(snapshot(dir.path), before);
}

// Likewise when a group holds a folder and a file inside it (as undo's groups may): the file's
// rename goes by its path, never into the folder wherever that has moved.
TEST_F(ExecuteTest, RenameInsideAFolderThatTheGroupMovesFollowsThePath) {
  files({"d/x"});
  const auto before = snapshot(dir.path);
  auto r = execute_flat(testing::split_pairs({{dir / "d/x", dir / "d/y"}, {dir / "d", dir / "e"}}), ExecuteOptions{});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, ENOENT);
  EXPECT_EQ(snapshot(dir.path), before);
}

TEST_F(ExecuteTest, FolderAndItsFilesInOneBatchThenUndo) {
  files({"Trip/a.jpg", "Trip/b.jpg"});
  auto r = run({move("Trip/a.jpg", "Trip/Beach 1.jpg"), move("Trip", "2024 Trip"), move("Trip/b.jpg", "Trip/Beach 2.jpg")});
  ASSERT_TRUE(r) << display(r.error());
  EXPECT_EQ(snapshot(dir.path), (std::map<std::string, std::string>{
                                    {"2024 Trip/", ""}, {"2024 Trip/Beach 1.jpg", "Trip/a.jpg"}, {"2024 Trip/Beach 2.jpg", "Trip/b.jpg"}}));
  EXPECT_EQ(r->renamed, testing::split_pairs({{dir / "Trip/a.jpg", dir / "2024 Trip/Beach 1.jpg"},
                                              {dir / "Trip", dir / "2024 Trip"},
                                              {dir / "Trip/b.jpg", dir / "2024 Trip/Beach 2.jpg"}}));

  auto back = undo(*r->journal);
  ASSERT_TRUE(back) << display(back.error());
  EXPECT_EQ(snapshot(dir.path), (std::map<std::string, std::string>{
                                    {"Trip/", ""}, {"Trip/a.jpg", "Trip/a.jpg"}, {"Trip/b.jpg", "Trip/b.jpg"}}));
  EXPECT_EQ(back->moved[0], (std::pair<fs::path, fs::path>{dir / "2024 Trip/Beach 1.jpg", dir / "Trip/a.jpg"}));
  EXPECT_TRUE(journals().empty());
}

// Three groups, deepest first: a case change (renames 1-2); a swap and a straight rename (p and q
// to temporary names 3-4, r straight to s 5, the temporary names to their targets 6-7); a case
// change (8-9).
struct Batch {
  static constexpr const char* files[] = {"d/e/deep", "d/p", "d/q", "d/r", "top"};
  static std::vector<Item> items(const fs::path& d) {
    return testing::items({{d / "top", d / "Top"}, {d / "d/p", d / "d/q"}, {d / "d/q", d / "d/p"},
                           {d / "d/r", d / "d/s"}, {d / "d/e/deep", d / "d/e/DEEP"}});
  }
  static void make(const fs::path& d) {
    for (auto f : files) write_file(d / f, f);
  }
};

TEST_F(ExecuteTest, AnyFailureRollsEverythingBack) {
  Batch::make(dir.path);
  const auto before = snapshot(dir.path);
  for (long k = 1; k <= 9; ++k) {
    platform::fail_nth(platform::Op::Rename, k, EIO);
    auto r = run(Batch::items(dir.path));
    if (k == 5) {  // the straight rename is tried again through a temporary name, which works
      ASSERT_TRUE(r);
      ASSERT_TRUE(undo(*r->journal));
      continue;
    }
    ASSERT_FALSE(r) << "rename " << k;
    EXPECT_EQ(display(r.error()), "Input/output error (os error 5)");
    EXPECT_EQ(snapshot(dir.path), before) << "rename " << k;
    EXPECT_TRUE(journals().empty()) << "rename " << k;
  }
  platform::fail_nth(platform::Op::Rename, 10, EIO);
  ASSERT_TRUE(run(Batch::items(dir.path)));  // nine renames do it all: the tenth never comes
}

// With --skip-errors, whichever rename is refused, that file stays (or goes back) where it was
// (and so does its swap partner, whose target it still holds), the others reach their targets,
// and no temporary name remains.
TEST_F(ExecuteTest, SkipLeavesTheFailedFileAndRenamesTheRest) {
  for (long k = 1; k <= 9; ++k) {
    TempDir work;
    platform::declare_case_insensitive({work.path});
    Batch::make(work.path);
    const auto items = Batch::items(work.path);
    platform::fail_nth(platform::Op::Rename, k, EPERM);
    auto r = rename_with(items, hist, RenameOptions{nullptr, false, true});
    if (k == 7) {  // q cannot go back: p already holds its name; the whole batch is undone
      ASSERT_FALSE(r);
      EXPECT_EQ(display(r.error()), paths::show(work / "d/q") + " already exists");
      EXPECT_EQ(snapshot(work.path).size(), 7u);
      EXPECT_EQ(read_file(work / "d/q"), "d/q");
      continue;
    }
    ASSERT_TRUE(r) << "rename " << k << ": " << display(r.error());
    EXPECT_EQ(r->skipped.empty(), k == 5) << "rename " << k;
    EXPECT_EQ(r->renamed.size() + r->skipped.size(), 5u) << "rename " << k;
    const auto now = snapshot(work.path);
    for (const auto& i : items) {
      const bool skipped = std::ranges::any_of(r->skipped, [&](const auto& s) { return s.first == i.from; });
      const std::string rel = fs::relative((skipped ? i.from : i.to).path(), work.path).string();
      ASSERT_TRUE(now.count(rel)) << "rename " << k << ": " << rel;
      EXPECT_EQ(now.at(rel), fs::relative(i.from.path(), work.path).string()) << "rename " << k;
    }
    EXPECT_EQ(now.size(), 7u) << "rename " << k;  // 5 files, 2 folders: nothing under a temporary name
    EXPECT_EQ(read_journal(*r->journal)->pairs.size(), r->renamed.size());
    fs::remove_all(hist);
  }
}

TEST_F(ExecuteTest, SkipListsVanishedAndLockedFiles) {
  files({"a", "b", "c"});
  const std::vector<Item> items{move("a", "A"), move("gone", "GONE"), move("b", "B"), move("c", "C")};
  platform::fail_nth(platform::Op::Rename, 3, EPERM);  // a, gone (missing), then b
  auto r = run(items, true);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->skipped.size(), 2u);
  EXPECT_EQ(r->skipped[0], (std::pair<fs::path, std::string>{dir / "gone", "No such file or directory (os error 2)"}));
  EXPECT_EQ(r->skipped[1].first, dir / "b");
  EXPECT_EQ(snapshot(dir.path), (std::map<std::string, std::string>{{"A", "a"}, {"b", "b"}, {"C", "c"}}));
  EXPECT_EQ(read_journal(*r->journal)->pairs, testing::split_pairs({{dir / "a", dir / "A"}, {dir / "c", dir / "C"}}));

  // Nothing renamed, no dates: no journal.
  auto none = run({move("missing", "x")}, true);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->journal);
  EXPECT_EQ(journals().size(), 1u);
}

// Targets created after the preview: "new" on the straight way, "Taken" (another case of a source
// of the batch) through a temporary name.
TEST_F(ExecuteTest, TargetThatAppearsIsNeverTouched) {
  for (bool skip : {false, true}) {
    TempDir d;
    for (auto n : {"plain", "y", "taken", "other"}) write_file(d / n, n);
    const std::vector<Item> items = testing::items({{d / "other", d / "OTHER"}, {d / "plain", d / "new"},
                                                    {d / "taken", d / "T2"}, {d / "y", d / "Taken"}});
    write_file(d / "new", "appeared");
    write_file(d / "Taken", "appeared too");
    auto r = rename_with(items, hist, RenameOptions{nullptr, false, skip});
    if (!skip) {
      ASSERT_FALSE(r);
      EXPECT_EQ(display(r.error()), paths::show(d / "new") + " already exists");
      EXPECT_EQ(snapshot(d.path), (std::map<std::string, std::string>{{"plain", "plain"}, {"y", "y"}, {"taken", "taken"},
                                                                      {"other", "other"}, {"new", "appeared"},
                                                                      {"Taken", "appeared too"}}));
      EXPECT_TRUE(journals().empty());
    } else {
      ASSERT_TRUE(r) << display(r.error());
      EXPECT_EQ(r->skipped, (std::vector<std::pair<fs::path, std::string>>{
                                {d / "plain", paths::show(d / "new") + " already exists"},
                                {d / "y", paths::show(d / "Taken") + " already exists"}}));
      EXPECT_EQ(snapshot(d.path), (std::map<std::string, std::string>{{"plain", "plain"}, {"y", "y"}, {"T2", "taken"},
                                                                      {"OTHER", "other"}, {"new", "appeared"},
                                                                      {"Taken", "appeared too"}}));
    }
  }
}

// A batch over many folders renames folder beside folder, on several threads at once; what happens
// to each file must not depend on that: a straight rename that fails once is tried again, a file
// that vanished is skipped, and a target that appeared rolls every folder back, as does a failure
// on the way through a temporary name (the 160th rename: the 158 straight ones come first).
TEST_F(ExecuteTest, FoldersRenamedSideBySideEndAsOneByOne) {
  enum class Trouble { None, OneFailure, Vanished, TargetAppeared };
  for (auto trouble : {Trouble::None, Trouble::OneFailure, Trouble::Vanished, Trouble::TargetAppeared}) {
    for (long k : {1, 77, 160}) {
      SCOPED_TRACE(::testing::Message() << static_cast<int>(trouble) << " at " << k);
      TempDir d;
      platform::declare_case_insensitive({});
      std::vector<Item> items;
      for (int f = 0; f < 4; ++f) {
        for (int i = 0; i < 40; ++i) {
          const std::string name = fmt::format("f{}/n{:02}", f, i);
          write_file(d / name, name);
          items.push_back(Item{SplitPath(d / name), SplitPath(d / fmt::format("f{}/m{:02}", f, i)), {}, {}});
        }
      }
      items[0].to = SplitPath(d / "f0/n01");  // a swap in the first folder, through temporary names
      items[1].to = SplitPath(d / "f0/n00");
      const auto before = snapshot(d.path);
      const std::string gone = fmt::format("f{}/n{:02}", k / 40 % 4, k % 40 == 0 ? 2 : k % 40);
      if (trouble == Trouble::OneFailure) platform::fail_nth(platform::Op::Rename, k, EIO);
      if (trouble == Trouble::Vanished) fs::remove(d / gone);
      if (trouble == Trouble::TargetAppeared) write_file(d / "f3/m39", "appeared");
      std::atomic<size_t> progress = 0;
      auto r = rename_with(items, hist, RenameOptions{&progress, false, trouble == Trouble::Vanished});
      if (trouble == Trouble::TargetAppeared || (trouble == Trouble::OneFailure && k == 160)) {
        ASSERT_FALSE(r);
        auto expected = before;
        if (trouble == Trouble::TargetAppeared) {
          EXPECT_EQ(display(r.error()), paths::show(d / "f3/m39") + " already exists");
          expected["f3/m39"] = "appeared";
        }
        EXPECT_EQ(snapshot(d.path), expected);
        EXPECT_TRUE(journals().empty());
        platform::clear_faults();
        continue;
      }
      ASSERT_TRUE(r) << display(r.error());
      const bool vanished = trouble == Trouble::Vanished;
      EXPECT_EQ(r->skipped.size(), vanished ? 1u : 0u);
      EXPECT_EQ(progress, items.size() - (vanished ? 1 : 0));
      const auto now = snapshot(d.path);
      EXPECT_EQ(now.size(), before.size() - (vanished ? 1 : 0));
      for (const auto& item : items) {
        const std::string from = fs::relative(item.from.path(), d.path).string();
        if (vanished && from == gone) continue;
        EXPECT_EQ(now.at(fs::relative(item.to.path(), d.path).string()), from);
      }
      ASSERT_TRUE(undo(*r->journal));
      auto back = before;
      if (vanished) back.erase(gone);
      EXPECT_EQ(snapshot(d.path), back);
      platform::clear_faults();
    }
  }
}

// A skipped file cannot go back when its partner has already taken its old name: the batch is
// undone as a whole rather than putting one file over another.
TEST_F(ExecuteTest, SkipThatCannotGoBackUndoesTheBatch) {
  files({"x", "y", "z"});
  write_file(dir / "taken", "appeared");
  auto r = run({move("z", "Z"), move("x", "y"), move("y", "taken")}, true);
  ASSERT_FALSE(r);
  EXPECT_EQ(display(r.error()), paths::show(dir / "y") + " already exists");
  EXPECT_EQ(snapshot(dir.path),
            (std::map<std::string, std::string>{{"x", "x"}, {"y", "y"}, {"z", "z"}, {"taken", "appeared"}}));
  EXPECT_TRUE(journals().empty());
}

TEST_F(ExecuteTest, CopiesNeverOverwriteAndAreRemovedOnFailure) {
  TempDir out;
  files({"a", "b", "c", "folder/inner"});
  write_file(out / "b", "already there");
  std::vector<Item> items = testing::items({{dir / "a", out / "a"}, {dir / "folder", out / "folder"},
                                            {dir / "b", out / "b"}, {dir / "c", out / "c"}});
  auto r = run(items, false, true);
  ASSERT_FALSE(r);
  EXPECT_EQ(display(r.error()), paths::show(out / "b") + " already exists");
  EXPECT_EQ(snapshot(out.path), (std::map<std::string, std::string>{{"b", "already there"}}));
  EXPECT_TRUE(journals().empty());

  auto skipped = run(items, true, true);
  ASSERT_TRUE(skipped);
  EXPECT_EQ(skipped->skipped.size(), 1u);
  EXPECT_EQ(snapshot(out.path), (std::map<std::string, std::string>{
                                    {"a", "a"}, {"b", "already there"}, {"c", "c"}, {"folder/", ""}, {"folder/inner", "folder/inner"}}));
  EXPECT_EQ(snapshot(dir.path).size(), 5u);  // the originals stay
  EXPECT_TRUE(read_journal(*skipped->journal)->copy);
  EXPECT_FALSE(last_undoable(hist));  // copy batches are never undone
}

TEST_F(ExecuteTest, DatesAreSetAfterTheMovesAndJournalled) {
  files({"a", "b"});
  const Instant born_a = *platform::status(dir / "a")->created;
  const Instant old_mod = platform::status(dir / "a")->modified;
  std::vector<Item> items{move("a", "A"), move("b", "b")};
  items[0].set_times(FileTimes{born_a, {1'600'000'000, 0}});
  items[1].set_times(FileTimes{{1'500'000'000, 0}, {1'600'000'000, 0}});  // creation date cannot be set
  auto r = run(items);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->dated, 1u);
  ASSERT_EQ(r->skipped.size(), 1u);
  EXPECT_EQ(r->skipped[0].first, dir / "b");
  EXPECT_TRUE(r->skipped[0].second.starts_with("dates not set: ")) << r->skipped[0].second;
  EXPECT_EQ(platform::status(dir / "A")->modified, (Instant{1'600'000'000, 0}));
  EXPECT_EQ(platform::status(dir / "b")->modified, (Instant{1'600'000'000, 0}));
  auto j = read_journal(*r->journal);
  ASSERT_EQ(j->times.size(), 2u);
  EXPECT_EQ(j->times[0].path, dir / "a");
  EXPECT_EQ(j->times[0].modified, old_mod);

  // Undo lists a date it could not set; the files are back all the same.
  platform::fail_nth(platform::Op::SetTimes, 2, EIO);
  auto u = undo(*r->journal);
  ASSERT_TRUE(u);
  EXPECT_TRUE(u->complete());
  EXPECT_EQ(platform::status(dir / "a")->modified, old_mod);
  ASSERT_EQ(u->undated.size(), 1u);
  EXPECT_EQ(u->undated[0].first, dir / "b");
  EXPECT_EQ(u->undated[0].second, "Input/output error (os error 5)");
  EXPECT_TRUE(journals().empty());
}

// Where case is ignored a change of case goes through a temporary name, and so does its undo; a
// chain through a numbered name (what --auto-fix makes of a.txt and A.txt there) comes back whole.
TEST_F(ExecuteTest, UndoPutsBackCaseChangesWhereCaseIsIgnored) {
  files({"a.txt", "IMG.JPG", "b.txt", "b 2.txt"});
  const auto before = snapshot(dir.path);
  auto r = run({move("a.txt", "A.txt"), move("IMG.JPG", "img.jpg"), move("b 2.txt", "B.txt"), move("b.txt", "b 2.txt")});
  ASSERT_TRUE(r) << display(r.error());
  EXPECT_EQ(read_file(dir / "B.txt"), "b 2.txt");
  auto u = undo(*r->journal);
  ASSERT_TRUE(u && u->complete());
  EXPECT_EQ(snapshot(dir.path), before);
  EXPECT_TRUE(journals().empty());
}

// Two batches started in one microsecond get journals of their own; a batch started after the
// clock was set back (or in the hour repeated as daylight saving time ends) is named after the
// newest journal, so undo takes the batches in the order they ran.
TEST_F(ExecuteTest, JournalNamesFollowTheOrderOfTheBatches) {
  files({"a"});
  const Instant t{1'800'000'000, 0};
  const Instant back{t.secs - 3600, 0};
  const char* names[] = {"a", "b", "c", "d", "e"};
  for (size_t i = 0; i + 1 < std::size(names); ++i) {
    auto r = rename_with({move(names[i], names[i + 1])}, hist, {.started = i < 2 ? t : back});
    ASSERT_TRUE(r) << display(r.error());
  }
  const auto all = journals();  // newest first
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all.back(), journal_path(hist, t));
  EXPECT_EQ(all[2], next_journal_path(journal_path(hist, t)));
  for (size_t i = std::size(names) - 1; i > 0; --i) {
    auto next = next_to_undo(hist);
    ASSERT_TRUE(next);
    auto u = undo(*next);
    ASSERT_TRUE(u && u->complete()) << i;
    EXPECT_EQ(snapshot(dir.path), (std::map<std::string, std::string>{{names[i - 1], "a"}})) << i;
  }
  EXPECT_TRUE(journals().empty());
}

// A batch whose record is still locked is running: undo leaves it alone.
TEST_F(ExecuteTest, UndoRefusesABatchThatIsStillRunning) {
  files({"b"});
  const fs::path journal = journal_path(hist, now());
  fs::create_directories(hist);
  ASSERT_TRUE(write_journal(journal, Journal{.pairs = testing::split_pairs({{dir / "a", dir / "b"}})}));
  auto running = start_pending(journal, Began::Batch);
  ASSERT_TRUE(running);
  auto u = undo(journal);
  ASSERT_FALSE(u);
  EXPECT_EQ(display(u.error()), "that batch is still running");
  EXPECT_EQ(snapshot(dir.path), (std::map<std::string, std::string>{{"b", "b"}}));
  EXPECT_TRUE(fs::exists(journal));
}

TEST_F(ExecuteTest, RefusesConflictsAndDoesNothingWithoutWork) {
  files({"a"});
  std::vector<Item> items{move("a", "x"), move("a", "x")};
  items[0].problem = items[1].problem = Problem::Duplicate;
  auto r = run(items);
  ASSERT_FALSE(r);
  EXPECT_EQ(display(r.error()), "2 file(s) have conflicts; nothing renamed");

  auto nothing = run({move("a", "a")});
  ASSERT_TRUE(nothing);
  EXPECT_FALSE(nothing->journal);
  EXPECT_FALSE(fs::exists(hist));
  EXPECT_EQ(snapshot(dir.path).size(), 1u);
}

TEST_F(ExecuteTest, JournalWriteFailureTouchesNothing) {
  files({"a"});
  platform::fail_nth(platform::Op::Write, 1, ENOSPC);
  auto r = run({move("a", "b")});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().io.code, ENOSPC);
  EXPECT_TRUE(fs::exists(dir / "a"));
}

TEST_F(ExecuteTest, MovesIntoAnOutputFolderAndBack) {
  files({"a/x.jpg", "b/x.jpg", "out/keep"});
  auto r = run(testing::items({{dir / "a/x.jpg", dir / "out/x 1.jpg"}, {dir / "b/x.jpg", dir / "out/x 2.jpg"}}));
  ASSERT_TRUE(r);
  EXPECT_EQ(snapshot(dir / "out"), (std::map<std::string, std::string>{{"keep", "out/keep"}, {"x 1.jpg", "a/x.jpg"}, {"x 2.jpg", "b/x.jpg"}}));
  ASSERT_TRUE(undo(*r->journal));
  EXPECT_EQ(read_file(dir / "b/x.jpg"), "b/x.jpg");
  EXPECT_EQ(snapshot(dir / "out").size(), 1u);
}

TEST_F(ExecuteTest, CrossVolumeMoveIsNeverSkipped) {
  files({"a", "b"});
  platform::fail_nth(platform::Op::Rename, 2, EXDEV);
  auto r = run({move("a", "A"), move("b", "B")}, true);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().io.code, EXDEV);
  EXPECT_EQ(snapshot(dir.path), (std::map<std::string, std::string>{{"a", "a"}, {"b", "b"}}));
}

// A name taken since the batch is never overwritten: that file goes back beside it, numbered, and
// the rest of the batch is undone. The journal then keeps that file alone, for an undo once the
// name is free again.
TEST_F(ExecuteTest, UndoNumbersATakenNameAndRefusesCopies) {
  files({"a", "b.txt"});
  auto r = run({move("a", "A"), move("b.txt", "B.txt")});
  ASSERT_TRUE(r);
  write_file(dir / "b.txt", "new b");
  auto u = undo(*r->journal);
  ASSERT_TRUE(u) << display(u.error());
  EXPECT_EQ(snapshot(dir.path), (std::map<std::string, std::string>{{"a", "a"}, {"b 2.txt", "b.txt"}, {"b.txt", "new b"}}));
  EXPECT_EQ(u->numbered, testing::split_pairs({{dir / "b.txt", dir / "b 2.txt"}}));
  EXPECT_FALSE(u->complete());
  ASSERT_EQ(history(hist), std::vector<fs::path>{*r->journal});
  EXPECT_EQ(read_journal(*r->journal)->pairs, testing::split_pairs({{dir / "b.txt", dir / "b 2.txt"}}));
  fs::rename(dir / "b.txt", dir / "elsewhere");
  u = undo(*r->journal);
  ASSERT_TRUE(u && u->complete());
  EXPECT_EQ(read_file(dir / "b.txt"), "b.txt");
  EXPECT_TRUE(history(hist).empty());

  ASSERT_TRUE(write_journal(home / "copy.json", Journal{testing::split_pairs({{dir / "A", dir / "x"}}), true, {}}));
  EXPECT_EQ(display(undo(home / "copy.json").error()),
            "that batch made copies; the originals are untouched, so delete the copies in Finder if you don't want them");
}

// A finished batch keeps its files' identities beside its journal, and undo moves only a file that
// is the batch's: another file at a new name stays, and the batch's file that is not there is listed,
// its pair kept (with its identity) for another undo. A journal without them (an older version's)
// undoes by name.
TEST_F(ExecuteTest, UndoMovesOnlyTheBatchsOwnFiles) {
  enum class Then { MovedAwayAndReplaced, ReplacedInPlace, OldJournal };
  for (Then then : {Then::MovedAwayAndReplaced, Then::ReplacedInPlace, Then::OldJournal}) {
    SCOPED_TRACE(static_cast<int>(then));
    fs::remove_all(dir.path);
    fs::remove_all(hist);
    fs::create_directories(dir.path);
    files({"a", "b"});
    auto r = run({move("a", "a2"), move("b", "b2")});
    ASSERT_TRUE(r);
    const fs::path ids = ids_path(*r->journal);
    ASSERT_TRUE(fs::exists(ids));
    if (then == Then::MovedAwayAndReplaced) {
      fs::rename(dir / "a2", home / "away");
      write_file(dir / "a2", "foreign");
    } else if (then == Then::ReplacedInPlace) {
      write_file(dir / "new", "foreign");
      fs::rename(dir / "new", dir / "a2");  // a file of its own: its inode differs from the batch's
    } else {
      fs::remove(ids);
    }
    auto u = undo(*r->journal);
    ASSERT_TRUE(u) << display(u.error());
    if (then == Then::OldJournal) {
      EXPECT_TRUE(u->complete());
      EXPECT_EQ(snapshot(dir.path), (std::map<std::string, std::string>{{"a", "a"}, {"b", "b"}}));
      EXPECT_TRUE(history(hist).empty());
      continue;
    }
    EXPECT_FALSE(u->complete());
    EXPECT_EQ(u->missing, std::vector<fs::path>{dir / "a"});
    EXPECT_EQ(snapshot(dir.path), (std::map<std::string, std::string>{{"a2", "foreign"}, {"b", "b"}}));
    ASSERT_EQ(history(hist), std::vector<fs::path>{*r->journal});
    EXPECT_EQ(read_journal(*r->journal)->pairs, testing::split_pairs({{dir / "a", dir / "a2"}}));
    auto kept = read_ids(*r->journal);
    ASSERT_TRUE(kept && *kept && (*kept)->size() == 1u);
    EXPECT_EQ((*kept)->front().at, dir / "a2");
    // Once the batch's own file is back at its new name, the next undo takes it home.
    if (then == Then::MovedAwayAndReplaced) {
      fs::remove(dir / "a2");
      fs::rename(home / "away", dir / "a2");
      u = undo(*r->journal);
      ASSERT_TRUE(u && u->complete());
      EXPECT_EQ(snapshot(dir.path), (std::map<std::string, std::string>{{"a", "a"}, {"b", "b"}}));
      EXPECT_TRUE(history(hist).empty());
      EXPECT_FALSE(fs::exists(ids));
    }
  }
}

// Copies are never undone by moving them, and a batch that only sets dates moves nothing: neither
// keeps identities.
TEST_F(ExecuteTest, OnlyBatchesThatMoveKeepIdentities) {
  files({"a", "b"});
  auto r = run({move("a", "c")}, false, true);
  ASSERT_TRUE(r && r->journal);
  EXPECT_FALSE(fs::exists(ids_path(*r->journal)));
  std::vector<Item> dates{move("b", "b")};
  dates[0].set_times(FileTimes{{1'500'000'000, 0}, {1'600'000'000, 0}});
  r = run(dates);
  ASSERT_TRUE(r && r->journal);
  EXPECT_FALSE(fs::exists(ids_path(*r->journal)));
  EXPECT_EQ(snapshot(dir.path), (std::map<std::string, std::string>{{"a", "a"}, {"b", "b"}, {"c", "a"}}));
}

TEST_F(ExecuteTest, UndoFromAnotherWorkingFolderFails) {
  files({"sub/a"});
  struct Cwd {
    fs::path was = fs::current_path();
    ~Cwd() { fs::current_path(was); }
  } cwd;
  fs::current_path(dir / "sub");
  auto r = run(testing::items({{"a", "b"}}));
  ASSERT_TRUE(r);
  EXPECT_EQ(read_journal(*r->journal)->pairs, testing::split_pairs({{"a", "b"}}));
  fs::current_path(dir.path);
  EXPECT_EQ(display(undo(*r->journal).error()), "No such file or directory (os error 2)");
  EXPECT_TRUE(fs::exists(*r->journal));
  fs::current_path(dir / "sub");
  EXPECT_TRUE(undo(*r->journal));
  EXPECT_EQ(read_file(dir / "sub/a"), "sub/a");
}

// The rule settle follows, written the slow and obvious way.
std::vector<fs::path> settle_slowly(const std::vector<Pair>& pairs) {
  std::vector<Pair> changed;
  for (const auto& p : pairs)
    if (!paths::same(p.first.path(), p.second.path())) changed.push_back(p);
  std::stable_sort(changed.begin(), changed.end(),
                   [](const Pair& a, const Pair& b) { return paths::depth(a.first.path()) > paths::depth(b.first.path()); });
  std::vector<fs::path> out;
  for (const auto& p : pairs) {
    fs::path cur = p.second.path();
    for (const auto& [s, t] : changed) {
      if (!paths::strictly_inside(cur, s.path())) continue;
      auto c = paths::components(cur);
      fs::path next = t.path();
      for (size_t k = paths::depth(s.path()); k < c.size(); ++k) next /= c[k];
      cur = next;
    }
    out.push_back(cur);
  }
  return out;
}

TEST(Settle, FollowsRenamedFolders) {
  EXPECT_EQ(settle(testing::split_pairs({{"Trip/a.jpg", "Trip/Beach 1.jpg"}, {"Trip", "2024 Trip"}})),
            (std::vector<fs::path>{"2024 Trip/Beach 1.jpg", "2024 Trip"}));
  EXPECT_EQ(settle(testing::split_pairs({{"A/b/c", "A/b/C"}, {"A/b", "A/B"}, {"A", "Z"}, {"A//b/x", "A/b/x"}})),
            (std::vector<fs::path>{"Z/B/C", "Z/B", "Z", "Z/B/x"}));

  // Random batches of nested renames agree with the rule.
  std::mt19937 rng(7);
  const char* names[] = {"a", "b", "c"};
  for (int round = 0; round < 300; ++round) {
    std::vector<Pair> pairs;
    for (int i = 0; i < 8; ++i) {
      fs::path s, t;
      const int depth = 1 + static_cast<int>(rng() % 3);
      for (int d = 0; d < depth; ++d) s /= names[rng() % 3];
      t = paths::with_file_name(s, names[rng() % 3]);
      pairs.emplace_back(s, t);
    }
    ASSERT_EQ(settle(pairs), settle_slowly(pairs)) << "round " << round;
  }
}

TEST(Settle, HundredThousandPairs) {
  std::vector<Pair> pairs;
  for (int f = 0; f < 1000; ++f) {
    const fs::path folder = "Trip " + std::to_string(f);
    for (int i = 0; i < 99; ++i) pairs.emplace_back(folder / ("IMG_" + std::to_string(i)), folder / ("img " + std::to_string(i)));
    pairs.emplace_back(folder, "trip " + std::to_string(f));
  }
  auto out = settle(pairs);
  ASSERT_EQ(out.size(), 100000u);
  EXPECT_EQ(out[0], fs::path("trip 0/img 0"));
  EXPECT_EQ(out[99], fs::path("trip 0"));
  EXPECT_EQ(out.back(), fs::path("trip 999"));
}

}  // namespace
}  // namespace vorl
