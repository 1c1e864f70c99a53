// A batch, or its undo, killed at every one of its disk-changing calls in turn: the next undo must
// bring every file back under its old name with its content and dates, and leave nothing hidden.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <set>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/path.h"
#include "lib/execute.h"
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

// Runs f in a child that is killed at its k-th disk-changing call; true when it was.
template <class F>
bool killed_at(long k, F f) {
  const pid_t pid = fork();
  if (pid == 0) {
    platform::crash_at(k);
    f();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Whatever `vorl undo` would do now, until nothing is left to undo.
void undo_all(const fs::path& hist) {
  for (int guard = 0; guard < 10; ++guard) {
    auto next = next_to_undo(hist);
    if (!next) return;
    auto r = undo(*next);
    ASSERT_TRUE(r) << display(r.error());
  }
  FAIL() << "undo never ends";
}

constexpr Instant kOld{1'500'000'000, 0}, kNew{1'600'000'000, 0};

// Two folder depths and more: a swap, a three-name cycle, a change of case only, a folder renamed
// with its files, a move into an output folder, a file whose dates change and one whose dates
// change as it is renamed. Each file holds its own name.
struct Everything {
  fs::path d;
  static constexpr const char* files[] = {"d/a", "d/b", "d/x", "d/y", "d/z", "d/IMG.JPG", "d/o", "d/t", "d/sub/deep",
                                          "Trip/a.jpg", "Trip/b.jpg", "out/keep"};
  void make() const {
    for (auto f : files) write_file(d / f, f);
    for (auto f : {"d/t", "d/x"}) {
      ASSERT_TRUE(platform::set_times(d / f, *platform::status(d / f)->created, kOld));
    }
  }
  std::vector<Item> items() const {
    auto m = [&](const char* from, const char* to) { return Item{SplitPath(d / from), SplitPath(d / to), {}, {}}; };
    std::vector<Item> out{m("d/a", "d/b"),          m("d/b", "d/a"),          m("d/x", "d/y"),
                          m("d/y", "d/z"),          m("d/z", "d/x"),          m("d/IMG.JPG", "d/IMG.jpg"),
                          m("d/sub/deep", "d/sub/DEEP"), m("Trip/a.jpg", "Trip/Beach 1.jpg"), m("Trip", "Trip 2024"),
                          m("d/o", "out/o"),        m("d/t", "d/t"),          m("Trip/b.jpg", "Trip/Beach 2.jpg")};
    for (auto* i : {&out[10], &out[2]}) i->set_times(FileTimes{*platform::status(i->from.path())->created, kNew});
    return out;
  }
};

struct CrashTest : ::testing::Test {
  TempDir dir, home;
  fs::path hist = home / "history";
  Everything batch{dir.path};
  std::map<std::string, std::string> before;
  void SetUp() override {
    batch.make();
    before = snapshot(dir.path);
  }
  void TearDown() override { platform::clear_faults(); }
  void expect_as_before(const std::string& at) {
    EXPECT_EQ(snapshot(dir.path), before) << at;
    EXPECT_EQ(platform::status(dir / "d/t")->modified, kOld) << at;
    EXPECT_EQ(platform::status(dir / "d/x")->modified, kOld) << at;
    EXPECT_TRUE(history(hist).empty()) << at;
    EXPECT_TRUE(dead_batches(hist).empty()) << at;
  }
  void run_batch() { (void)rename_with(batch.items(), hist, {}); }
};

TEST_F(CrashTest, BatchKilledAtEveryCallIsUndone) {
  long k = 1;
  for (; killed_at(k, [&] { run_batch(); }); ++k) {
    undo_all(hist);
    expect_as_before("batch killed at call " + std::to_string(k));
    if (HasFailure()) return;
  }
  EXPECT_GT(k, 20);  // the batch really ran to its end at the last k
  undo_all(hist);
  expect_as_before("batch that ended");
}

// Killed mid-batch, then its undo killed at every call, then undone once more.
TEST_F(CrashTest, UndoKilledAtEveryCallIsFinishedByTheNext) {
  for (long batch_k : {0L, 3L, 9L, 14L, 20L}) {  // 0: the batch ends normally
    for (long k = 1;; ++k) {
      if (batch_k == 0) run_batch();
      else ASSERT_TRUE(killed_at(batch_k, [&] { run_batch(); }));
      const bool killed = killed_at(k, [&] { undo_all(hist); });
      undo_all(hist);
      expect_as_before("batch killed at " + std::to_string(batch_k) + ", undo at " + std::to_string(k));
      if (HasFailure() || !killed) break;
    }
  }
}

// A kill can cut an append to the record short (a write of more than a page stops at a page
// boundary). The undo that carries on in that record cuts the torn end off before it appends: an
// undo killed after its own append, and the one after it, must still read the record.
TEST_F(CrashTest, TornAppendOfADeadBatchIsCutOffByItsUndo) {
  for (long batch_k : {9L, 14L, 20L}) {
    for (long k = 1;; ++k) {
      ASSERT_TRUE(killed_at(batch_k, [&] { run_batch(); }));
      const auto records = dead_batches(hist);
      ASSERT_EQ(records.size(), 1u) << "batch killed at " << batch_k;
      std::string bytes = read_file(records[0]);
      write_file(records[0], bytes + "begin 4\n12:" + (dir / "d").native().substr(0, 5));
      const bool killed = killed_at(k, [&] { undo_all(hist); });
      undo_all(hist);
      expect_as_before("batch killed at " + std::to_string(batch_k) + ", undo at " + std::to_string(k));
      if (HasFailure() || !killed) break;
    }
  }
}

// Copies are made under hidden names and renamed into place: a copy that is visible is whole.
TEST_F(CrashTest, CopyKilledAtEveryCallLeavesOnlyWholeCopies) {
  TempDir out;
  const std::vector<Item> items =
      testing::items({{dir / "d/a", out / "a"}, {dir / "Trip", out / "Trip"}, {dir / "d/b", out / "b"}});
  for (long k = 1;; ++k) {
    fs::remove_all(out.path);
    fs::create_directories(out.path);
    const bool killed = killed_at(k, [&] { (void)rename_with(items, hist, {.copy = true}); });
    EXPECT_FALSE(next_to_undo(hist));  // clears what the dead batch left; copies are never undone
    for (const auto& [rel, content] : snapshot(out.path)) {
      EXPECT_FALSE(rel.starts_with(".") || rel.find("/.") != std::string::npos) << "k " << k << ": " << rel;
      if (!rel.ends_with("/")) {
        const std::string from = rel == "a" || rel == "b" ? "d/" + rel : rel;
        EXPECT_EQ(content, before.at(from)) << "k " << k << ": " << rel;
      }
    }
    EXPECT_EQ(snapshot(dir.path), before);
    EXPECT_TRUE(dead_batches(hist).empty());
    if (HasFailure() || !killed) break;
    fs::remove_all(hist);
  }
}

// Every disk-changing call from the k-th on fails, so the rollback fails too: the batch says so,
// keeps its journal and record, and undo (once the disk works again) puts everything back.
TEST_F(CrashTest, RollbackThatFailsIsFinishedByUndo) {
  for (long k = 1;; ++k) {
    platform::fail_from(k, EIO);
    auto r = rename_with(batch.items(), hist, {});
    platform::clear_faults();
    if (r) {
      undo_all(hist);
      expect_as_before("nothing failed");
      return;
    }
    EXPECT_EQ(r.error().io.code, EIO);
    // Files away from their names only ever with a record left for undo (which a failing
    // removal may also leave behind when all is back).
    const bool left = !dead_batches(hist).empty();
    EXPECT_TRUE(left || !r.error().needs_undo) << "k " << k;
    EXPECT_TRUE(left || snapshot(dir.path) == before) << "k " << k;
    undo_all(hist);
    expect_as_before("failing from call " + std::to_string(k));
    if (HasFailure()) return;
  }
}

// One call of one kind fails, at each position in turn, in batches with and without --skip-errors:
// a rename (EPERM: skipped with --skip-errors), the removal of the record or of a journal, the sync
// of the history folder, a write of the record or the journal. Whatever the batch then leaves, undo
// puts everything back: no journal of a batch that never ran, no record that blocks undo.
TEST_F(CrashTest, EachKindOfFailureAtEachPositionLeavesAnUndoableHistory) {
  struct Kind {
    platform::Op op;
    int err;
    long last;  // enough positions to pass the batch's last call of that kind
  } kinds[] = {{platform::Op::Rename, EPERM, 40}, {platform::Op::Remove, EIO, 4}, {platform::Op::SyncDir, EIO, 4},
               {platform::Op::Write, EIO, 12}};
  for (bool skip : {false, true}) {
    for (const auto& kind : kinds) {
      for (long k = 1; k <= kind.last; ++k) {
        platform::fail_nth(kind.op, k, kind.err);
        if (skip && kind.op != platform::Op::Rename) platform::fail_nth(platform::Op::Rename, 7, EPERM);
        (void)rename_with(batch.items(), hist, {.skip_errors = skip});
        platform::clear_faults();
        undo_all(hist);
        expect_as_before(fmt::format("op {} failing at {}{}", static_cast<int>(kind.op), k, skip ? ", skipping" : ""));
        if (HasFailure()) return;
      }
    }
  }
}

// SIGINT or SIGTERM before each disk-changing call in turn: the batch stops cleanly, every file is
// under a visible name, no record is left, and undo of what it journalled puts everything back.
TEST_F(CrashTest, BatchStoppedBySignalAtEveryCallEndsCleanly) {
  int stopped = 0;
  for (int sig : {SIGINT, SIGTERM}) {
    for (long k = 1;; ++k) {
      const pid_t pid = fork();
      if (pid == 0) {
        platform::stop_on_signals();
        platform::signal_at(k, sig);
        auto r = rename_with(batch.items(), hist, {});
        _exit(!r ? 1 : r->stopped ? 3 : platform::stop_signal() == sig ? 2 : 0);
      }
      int status = 0;
      waitpid(pid, &status, 0);
      ASSERT_TRUE(WIFEXITED(status)) << "signal " << sig << " at " << k;
      const int code = WEXITSTATUS(status);
      EXPECT_NE(code, 1) << "signal " << sig << " at " << k;
      stopped += code == 3;
      for (const auto& [rel, content] : snapshot(dir.path)) {
        EXPECT_EQ(rel.find(".quorvane-"), std::string::npos) << "signal " << sig << " at " << k << ": " << rel;
      }
      EXPECT_TRUE(dead_batches(hist).empty()) << "signal " << sig << " at " << k;
      undo_all(hist);
      expect_as_before(fmt::format("signal {} at call {}", sig, k));
      if (HasFailure() || code == 0) break;
    }
  }
  EXPECT_GT(stopped, 4);
}

// Files found elsewhere than where the journal says: taken old names, files that never moved, a
// file gone. Undo never overwrites, numbers the taken names, and lists what it cannot find.
TEST_F(CrashTest, UndoNumbersTakenNamesAndCountsUnmovedFilesAsBack) {
  ASSERT_TRUE(killed_at(14, [&] { run_batch(); }));
  write_file(dir / "d/IMG.JPG", "newcomer");  // only takes the name if the file had moved
  const bool img_moved = snapshot(dir.path).count("d/IMG.jpg") > 0;
  auto next = next_to_undo(hist);
  ASSERT_TRUE(next);
  auto r = undo(*next);
  ASSERT_TRUE(r) << display(r.error());
  auto now = snapshot(dir.path);
  if (img_moved) {
    EXPECT_EQ(now.at("d/IMG.JPG"), "newcomer");
    EXPECT_EQ(now.at("d/IMG 2.JPG"), "d/IMG.JPG");
    EXPECT_EQ(r->numbered, testing::split_pairs({{dir / "d/IMG.JPG", dir / "d/IMG 2.JPG"}}));
  }
  for (const auto& [rel, content] : before) {
    if (rel != "d/IMG.JPG") {
      EXPECT_EQ(now.at(rel), content) << rel;
    }
  }
  EXPECT_EQ(history(hist).empty(), !img_moved);  // kept for the numbered file
  EXPECT_TRUE(dead_batches(hist).empty());
}

TEST(Pending, DamagedRecordsAreRefusedAndTornAppendsDropped) {
  TempDir dir;
  const fs::path journal = dir / "20260101-000000.000000.json";
  const fs::path rec = pending_path(journal);
  EXPECT_EQ(rec, dir / "20260101-000000.000000.pending");
  {
    auto p = start_pending(journal, Began::Batch);
    ASSERT_TRUE(p);
    ASSERT_TRUE(record(*p, {{SplitPath(dir / "a"), SplitPath(dir / ".quorvane-1-2-0.tmp"), {7, 8}}}));
    EXPECT_TRUE(dead_batches(dir.path).empty());  // held while we live
  }
  EXPECT_EQ(dead_batches(dir.path), std::vector<fs::path>{rec});
  const std::string whole = read_file(rec);
  auto recorded = read_pending(rec);
  ASSERT_TRUE(recorded);
  ASSERT_EQ(recorded->placed.size(), 1u);
  EXPECT_EQ(recorded->placed[0].at, dir / ".quorvane-1-2-0.tmp");
  EXPECT_EQ(recorded->placed[0].id, (platform::FileId{7, 8}));

  EXPECT_FALSE(recorded->torn);
  EXPECT_EQ(recorded->whole, whole.size());
  write_file(rec, whole + "begin 2\n1:b");  // an append cut short: its names were never used
  auto torn = read_pending(rec);
  ASSERT_TRUE(torn);
  EXPECT_EQ(torn->placed.size(), 1u);
  EXPECT_TRUE(torn->torn);
  EXPECT_EQ(torn->whole, whole.size());  // where whoever carries on cuts it
  write_file(rec, whole + "beg");  // cut within its first bytes
  torn = read_pending(rec);
  ASSERT_TRUE(torn) << display(torn.error());
  EXPECT_TRUE(torn->torn);
  EXPECT_EQ(torn->whole, whole.size());
  for (const std::string& bad : {std::string("junk"), whole + "nonsense\n", whole.substr(0, 10)}) {
    write_file(rec, bad);
    EXPECT_FALSE(read_pending(rec)) << bad;
  }

  // A name no batch uses makes the record damaged; a file outside the batch (one that a batch with
  // --skip-errors left out of its final journal) is passed over. Neither is ever acted on.
  write_file(dir / "a", "a");
  write_file(dir / "elsewhere", "mine");
  const auto id = *platform::file_id(dir / "elsewhere");
  const Journal j{testing::split_pairs({{dir / "a", dir / "b"}}), false, {}};
  auto r = restore(j, {Began::Batch, {{SplitPath(dir / "a"), SplitPath(dir / "elsewhere"), id}}}, nullptr);
  ASSERT_FALSE(r);
  EXPECT_TRUE(display(r.error()).ends_with("a name the batch never uses; nothing was changed")) << display(r.error());
  r = restore(j, {Began::Batch, {{SplitPath(dir / "other"), SplitPath(dir / "elsewhere"), id}}}, nullptr);
  ASSERT_TRUE(r) << display(r.error());
  EXPECT_TRUE(r->complete());
  EXPECT_EQ(read_file(dir / "elsewhere"), "mine");
  EXPECT_EQ(read_file(dir / "a"), "a");
}

// ---- other programs at work while a batch runs -----------------------------------------------

// Stands in for renameat2: before the k-th call, another program creates files at `names` where
// they are free (and leaves them there).
struct Intruder {
  static inline long k = 0, calls = 0;
  static inline std::vector<fs::path> names, made;
  static void make() {
    for (const auto& name : names) {
      const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      if (fd < 0) continue;
      if (::write(fd, "foreign", 7) == 7) made.push_back(name);
      ::close(fd);
    }
  }
  static int renameat2(int a, const char* from, int b, const char* to, unsigned flags) {
    if (++calls == k) make();
    return ::renameat2(a, from, b, to, flags);
  }
  Intruder(long at, std::vector<fs::path> n) {
    k = at, calls = 0, made.clear(), names = std::move(n);
    platform::sys_calls().renameat2 = renameat2;
  }
  ~Intruder() { platform::reset_sys_calls(); }
};

// A swap, a chain whose middle name is freed and whose end is new, a rename to a new name, and
// a group one folder deeper that runs first (and is rolled back when the other fails).
struct Raced : ::testing::Test {
  TempDir dir, home;
  fs::path hist = home / "history";
  static constexpr std::pair<const char*, const char*> kPairs[] = {{"a", "b"}, {"b", "a"}, {"x", "y"}, {"y", "z"},
                                                                   {"c", "e"}, {"d/p", "d/q"}, {"d/s", "d/p"}};
  std::vector<Item> items() const {
    std::vector<Item> out;
    for (auto [from, to] : kPairs) out.push_back(Item{SplitPath(dir / from), SplitPath(dir / to), {}, {}});
    return out;
  }
  void make() const {
    fs::remove_all(dir.path);
    fs::remove_all(hist);
    for (auto [from, to] : kPairs) write_file(dir / from, from);
  }
  void undo_all() const {
    for (int guard = 0; guard < 3; ++guard) {
      auto next = next_to_undo(hist);
      if (!next) return;
      (void)undo(*next);
    }
  }
  // The foreign file is where it was made; every file of the batch is under one of its own names
  // (source or target, or, once undone, its source or beside it, numbered, where the foreign file
  // holds its source), and nothing is hidden or lost.
  void expect_sound(const std::string& at, bool undone) {
    auto now = snapshot(dir.path);
    std::set<std::string> foreign;
    for (const auto& p : Intruder::made) {
      foreign.insert(p.lexically_relative(dir.path));
      EXPECT_EQ(now[p.lexically_relative(dir.path)], "foreign") << at;
    }
    size_t files = 0;
    for (const auto& [rel, content] : now) {
      EXPECT_EQ(rel.find("/."), std::string::npos) << at << ": " << rel;
      EXPECT_FALSE(rel.starts_with(".")) << at << ": " << rel;
      if (content == "foreign" || rel.ends_with("/")) continue;
      ++files;
      std::string target = "?";
      for (auto [from, to] : kPairs)
        if (from == content) target = to;
      const bool numbered = foreign.contains(content) && rel == content + " 2";
      EXPECT_TRUE(rel == content || numbered || (!undone && rel == target)) << at << ": " << content << " at " << rel;
    }
    EXPECT_EQ(files, std::size(kPairs)) << at;
  }
};

// Names the batch frees and names it needs, alone and several at once (to make a group fail and
// its rollback too, and to hold a name that recovery must not take for the batch's).
const std::vector<std::vector<std::string>> kForeign = {
    {"a"}, {"b"}, {"x"}, {"y"}, {"z"}, {"e"}, {"c"}, {"d/p"}, {"d/q"}, {"d/s"}, {"a", "e"}, {"x", "z"}, {"d/p", "d/s", "e"}};

std::vector<fs::path> under(const fs::path& dir, const std::vector<std::string>& names) {
  std::vector<fs::path> out;
  for (const auto& n : names) out.push_back(dir / n);
  return out;
}

// At each rename of the batch in turn (its two phases, its rollback, its recovery), files appear
// at names it frees or needs; then the batch is undone.
TEST_F(Raced, AFileThatAppearsMidBatchIsNeverMoved) {
  for (const auto& names : kForeign) {
    for (long k = 1;; ++k) {
      make();
      bool ran_out = false;
      {
        Intruder in(k, under(dir.path, names));
        (void)rename_with(items(), hist, {});
        ran_out = Intruder::calls < k;
        if (ran_out) Intruder::make();  // after the batch: only undo meets them
        const std::string at = fmt::format("{} before rename {}", names[0], k);
        expect_sound(at, false);
        undo_all();
        expect_sound(at + ", undone", true);
      }
      if (HasFailure()) return;
      if (ran_out) break;
    }
  }
}

// Another program replaces a file after the preview, before the batch starts: the batch's
// identities are looked up as it starts, so the file it renames is the one it records, and undo
// brings that one back to the name, with every other file of the batch under its own.
TEST_F(Raced, AFileReplacedAfterThePreviewIsTheOneRecorded) {
  make();
  const auto planned = items();
  write_file(dir / ".new", "foreign");
  fs::rename(dir / ".new", dir / "c");  // a file of its own at the name: another inode
  ASSERT_TRUE(rename_with(planned, hist, {}));
  EXPECT_EQ(read_file(dir / "e"), "foreign");
  undo_all();
  auto now = snapshot(dir.path);
  for (auto [from, to] : kPairs) EXPECT_EQ(now[from], std::string(from) == "c" ? "foreign" : from) << from;
  EXPECT_EQ(std::count_if(now.begin(), now.end(), [](const auto& e) { return !e.first.ends_with("/"); }),
            std::ssize(kPairs));
  EXPECT_TRUE(history(hist).empty());
}

TEST_F(Raced, AFileThatAppearsDuringUndoIsNeverMoved) {
  for (const auto& names : kForeign) {
    for (long k = 1;; ++k) {
      make();
      ASSERT_TRUE(rename_with(items(), hist, {}));
      Intruder in(k, under(dir.path, names));
      undo_all();
      undo_all();  // once more: a file numbered because a foreign one holds its name stays so
      expect_sound(fmt::format("{} before undo rename {}", names[0], k), true);
      if (HasFailure()) return;
      if (Intruder::calls < k) break;
    }
  }
}

// ---- a folder large enough to be renamed in its own order ----------------------------------

// Phase one takes a large folder's files in the order the folder lists them, not the batch's. A
// rename failing, a kill and files that cannot be moved, each at places spread over the batch:
// the rollback or undo brings every file back with its own content, and the files skipped are told
// in the batch's order.
TEST(LargeFolder, RenamedInItsOwnOrderFailsAndStopsCleanly) {
  TempDir dir, home;
  const fs::path hist = home / "history";
  constexpr size_t n = 5000;
  std::vector<Item> items;
  for (size_t i = 0; i < n; ++i) {
    const std::string name = fmt::format("f{:05}", i);
    write_file(dir / name, name);
    items.push_back(Item{SplitPath(dir / name), SplitPath(dir / ("x_" + name)), {}, {}});
  }
  const auto before = snapshot(dir.path);
  auto as_before = [&](const std::string& at) {
    EXPECT_EQ(snapshot(dir.path), before) << at;
    EXPECT_TRUE(history(hist).empty()) << at;
    EXPECT_TRUE(dead_batches(hist).empty()) << at;
  };
  // The k-th rename fails, and so does the same file's fallback to its temporary name.
  static long calls, failing;
  for (long k : {1L, 2500L, 5000L}) {
    calls = 0, failing = k;
    platform::sys_calls().renameat2 = [](int a, const char* from, int b, const char* to, unsigned flags) {
      if (++calls == failing || calls == failing + 1) {
        errno = EIO;
        return -1;
      }
      return ::renameat2(a, from, b, to, flags);
    };
    auto r = rename_with(items, hist, {});
    platform::reset_sys_calls();
    EXPECT_FALSE(r) << k;
    as_before(fmt::format("rename {} failing", k));
    if (::testing::Test::HasFailure()) return;
  }
  for (long k : {6L, 1200L, 2600L, 4990L}) {
    EXPECT_TRUE(killed_at(k, [&] { (void)rename_with(items, hist, {}); })) << k;
    undo_all(hist);
    as_before(fmt::format("killed at call {}", k));
    if (::testing::Test::HasFailure()) return;
  }

  static const std::set<std::string> stuck = {"f00003", "f02500", "f04996"};
  platform::sys_calls().renameat2 = [](int a, const char* from, int b, const char* to, unsigned flags) {
    if (stuck.contains(fs::path(from).filename().string())) {
      errno = EPERM;
      return -1;
    }
    return ::renameat2(a, from, b, to, flags);
  };
  auto r = rename_with(items, hist, {.skip_errors = true});
  platform::reset_sys_calls();
  ASSERT_TRUE(r) << display(r.error());
  std::vector<fs::path> skipped;
  for (const auto& [path, why] : r->skipped) skipped.push_back(path);
  EXPECT_EQ(skipped, (std::vector<fs::path>{dir / "f00003", dir / "f02500", dir / "f04996"}));
  EXPECT_EQ(r->renamed.size(), n - 3);
  for (const auto& [rel, content] : snapshot(dir.path)) {
    EXPECT_EQ(rel, stuck.contains(content) ? content : "x_" + content);
  }
  auto u = undo(*r->journal);
  ASSERT_TRUE(u && u->complete());
  as_before("undone");
}

}  // namespace
}  // namespace vorl
