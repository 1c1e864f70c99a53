#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "base/path.h"
#include "platform/fs.h"
#include "testing.h"

namespace vorl::platform {
namespace {

using vorl::testing::read_file;
using vorl::testing::TempDir;
using vorl::testing::tree;
using vorl::testing::write_file;

struct ChangeTest : ::testing::Test {
  TempDir dir;
  void TearDown() override {
    clear_faults();
    reset_sys_calls();
  }
};

// A path's text up to and including its last slash, and the rest.
std::pair<std::string, std::string> split_text(const fs::path& p) {
  const std::string& s = p.native();
  const size_t slash = s.rfind('/');
  if (slash == std::string::npos) return {"", s};
  return {s.substr(0, slash + 1), s.substr(slash + 1)};
}

// Names in one folder given apart from the folder's text; paths in two folders go by whole paths.
Result<void> rename_by_names(OpenFolders& f, const fs::path& a, const fs::path& b) {
  const auto [dir, from] = split_text(a);
  const auto [dir_b, to] = split_text(b);
  if (dir != dir_b) return rename_noreplace(f, a, b);
  return rename_noreplace(f, dir, from, to);
}

// Every way of renaming: by whole paths, inside a folder held open, and by names in a held folder.
struct Renamer {
  const char* name;
  Result<void> (*rename)(OpenFolders&, const fs::path&, const fs::path&);
};
const Renamer kRenamers[] = {
    {"whole paths", [](OpenFolders&, const fs::path& a, const fs::path& b) { return rename_noreplace(a, b); }},
    {"held folder", [](OpenFolders& f, const fs::path& a, const fs::path& b) { return rename_noreplace(f, a, b); }},
    {"names", rename_by_names},
};

TEST_F(ChangeTest, RenameNeverReplaces) {
  for (const auto& [how, rename] : kRenamers) {
    SCOPED_TRACE(how);
    OpenFolders held;
    const fs::path d = dir / how;
    write_file(d / "a", "A");
    write_file(d / "b", "B");
    fs::create_symlink(d / "nowhere", d / "link");

    auto r = rename(held, d / "a", d / "b");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, ErrKind::AlreadyExists);
    EXPECT_EQ(display(r.error()), paths::show(d / "b") + " already exists");
    EXPECT_FALSE(rename(held, d / "a", d / "link"));  // a dangling link is something too
    EXPECT_EQ(read_file(d / "a"), "A");
    EXPECT_EQ(read_file(d / "b"), "B");

    ASSERT_TRUE(rename(held, d / "a", d / "c"));
    EXPECT_EQ(read_file(d / "c"), "A");
    EXPECT_FALSE(fs::exists(d / "a"));

    auto missing = rename(held, d / "a", d / "d");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, ErrKind::NotFound);
    EXPECT_EQ(display(missing.error()), "No such file or directory (os error 2)");
  }
}

TEST_F(ChangeTest, RenamesInHeldFoldersReachTheFolderOfTheirPaths) {
  for (const auto& [how, rename] : kRenamers) {
    SCOPED_TRACE(how);
    OpenFolders held;
    // In the working folder, at the root's level of a path, and names that are not plain.
    write_file(dir / how / "a", "a");
    const fs::path was = fs::current_path();
    fs::current_path(dir / how);
    EXPECT_TRUE(rename(held, "a", "b"));
    fs::current_path(was);
    EXPECT_EQ(read_file(dir / how / "b"), "a");
    EXPECT_FALSE(rename(held, dir / how / "b", dir / how / ".."));
    EXPECT_FALSE(rename(held, dir / how / "b", dir / how / std::string(300, 'n')));
    EXPECT_EQ(rename(held, dir / how / "none/a", dir / how / "none/b").error().kind, ErrKind::NotFound);
    EXPECT_EQ(read_file(dir / how / "b"), "a");
  }
  OpenFolders held;
  // More folders than are held at once, visited twice: each rename lands in its own folder.
  const size_t n = OpenFolders::limit + 10;
  for (size_t i = 0; i < n; ++i) write_file(dir / std::to_string(i) / "f", std::to_string(i));
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < n; ++i) {
      const fs::path d = dir / std::to_string(i);
      ASSERT_TRUE(round == 0 ? rename_noreplace(held, d / "f", d / "g") : rename_noreplace(held, d / "g", d / "f"));
    }
  }
  for (size_t i = 0; i < n; ++i) EXPECT_EQ(read_file(dir / std::to_string(i) / "f"), std::to_string(i));

  // Names in two folders, a folder that is not there, and names that are not plain go by whole paths.
  write_file(dir / "x/a", "a");
  ASSERT_TRUE(rename_noreplace(held, dir / "x/a", dir / "0/a"));
  EXPECT_EQ(read_file(dir / "0/a"), "a");
  EXPECT_EQ(rename_noreplace(held, dir / "none/a", dir / "none/b").error().kind, ErrKind::NotFound);
  EXPECT_FALSE(rename_noreplace(held, dir / "0/a", dir / "0/.."));
  EXPECT_FALSE(rename_noreplace(held, dir / "0/a/", dir / "0/b"));  // not a folder: refused by the system
  EXPECT_EQ(read_file(dir / "0/a"), "a");
}

TEST_F(ChangeTest, HeldFolderRenamesPassTheFaultSeam) {
  for (const auto& [how, rename] : kRenamers) {
    SCOPED_TRACE(how);
    OpenFolders held;
    write_file(dir / how / "a", "a");
    fail_nth(Op::Rename, 1, EPERM);
    EXPECT_EQ(display(rename(held, dir / how / "a", dir / how / "b").error()), "Operation not permitted (os error 1)");
    EXPECT_EQ(tree(dir / how), std::vector<std::string>{"a"});
    clear_faults();
  }
}

TEST_F(ChangeTest, CopyFileKeepsDataModeTimesAndXattrs) {
  const std::string data(300000, 'x');
  write_file(dir / "src", data);
  ::chmod((dir / "src").c_str(), 0640);
  ASSERT_EQ(::setxattr((dir / "src").c_str(), "user.note", "hi", 2, 0), 0);
  ASSERT_TRUE(set_times(dir / "src", *platform::status(dir / "src")->created, Instant{1'000'000'000, 123456789}));

  ASSERT_TRUE(platform::copy_file(dir / "src", dir / "dst"));
  EXPECT_EQ(read_file(dir / "dst"), data);
  struct stat st;
  ASSERT_EQ(::stat((dir / "dst").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(platform::status(dir / "dst")->modified, (Instant{1'000'000'000, 123456789}));
  EXPECT_EQ(get_xattr(dir / "dst", "user.note"), "hi");
}

TEST_F(ChangeTest, CopyNeverReplacesAndLeavesNothingOnFailure) {
  write_file(dir / "src", "new");
  write_file(dir / "dst", "old");
  auto r = platform::copy_file(dir / "src", dir / "dst");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrKind::AlreadyExists);
  EXPECT_EQ(read_file(dir / "dst"), "old");

  EXPECT_FALSE(platform::copy_file(dir / "missing", dir / "other"));
  EXPECT_FALSE(fs::exists(dir / "other"));
}

TEST_F(ChangeTest, CopyTreeCopiesEverythingOrNothing) {
  write_file(dir / "t/a.txt", "a");
  write_file(dir / "t/sub/b.txt", "b");
  fs::create_directory(dir / "t/empty");
  fs::create_symlink("a.txt", dir / "t/link");

  ASSERT_TRUE(copy_tree(dir / "t", dir / "u"));
  EXPECT_EQ(read_file(dir / "u/a.txt"), "a");
  EXPECT_EQ(read_file(dir / "u/sub/b.txt"), "b");
  EXPECT_TRUE(fs::is_directory(dir / "u/empty"));
  EXPECT_EQ(fs::read_symlink(dir / "u/link"), "a.txt");  // the link itself, not its file

  EXPECT_FALSE(copy_tree(dir / "t", dir / "u"));  // never into an existing folder

  // The second file of the tree fails: the half-made copy is gone again.
  fail_nth(Op::Copy, 3, EIO);  // 1: the tree, 2: a.txt, 3: sub/b.txt
  auto r = copy_tree(dir / "t", dir / "v");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, EIO);
  EXPECT_FALSE(fs::exists(dir / "v"));
}

TEST_F(ChangeTest, SetTimesSetsModifiedAndReportsUnsettableCreation) {
  write_file(dir / "f", "");
  const Instant born = *platform::status(dir / "f")->created;
  ASSERT_TRUE(set_times(dir / "f", born, Instant{1'600'000'000, 5}));
  EXPECT_EQ(platform::status(dir / "f")->modified, (Instant{1'600'000'000, 5}));

  auto r = set_times(dir / "f", Instant{1'500'000'000, 0}, Instant{1'700'000'000, 0});
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message.find("creation date"), std::string::npos);
  EXPECT_EQ(platform::status(dir / "f")->modified, (Instant{1'700'000'000, 0}));  // still set

  ASSERT_TRUE(set_times(dir / "f", born, Instant{-5, 0}));  // before 1970: the epoch
  EXPECT_EQ(platform::status(dir / "f")->modified, (Instant{0, 0}));

  EXPECT_EQ(display(set_times(std::string("f\0g", 3), born, born).error()), "bad path");
}

TEST_F(ChangeTest, SetTimesSetsALinksOwnDatesNeverItsTargets) {
  write_file(dir / "outside/secret", "s");
  fs::create_directory(dir / "batch");
  fs::create_symlink(dir / "outside/secret", dir / "batch/photo.jpg");
  const Instant before = platform::status(dir / "outside/secret")->modified;
  const Instant link_born = platform::status(dir / "batch/photo.jpg", platform::Link::Own)->created.value_or(Instant{});
  (void)set_times(dir / "batch/photo.jpg", link_born, Instant{1'600'000'000, 0});
  EXPECT_EQ(platform::status(dir / "batch/photo.jpg", platform::Link::Own)->modified, (Instant{1'600'000'000, 0}));
  EXPECT_EQ(platform::status(dir / "outside/secret")->modified, before);
}

// A set-id program copied by someone who cannot give the copy the original's owner must not become
// a set-id program of theirs. Run in a child that has given up root; skipped when not root.
TEST_F(ChangeTest, CopiesDropSetIdBitsWhenOwnershipCannotBeKept) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another owner";
  write_file(dir / "prog", "#!/bin/sh\n");
  ASSERT_EQ(chmod((dir / "prog").c_str(), 06755), 0);
  ASSERT_EQ(chmod(dir.path.c_str(), 0777), 0);
  const uid_t nobody = 65534;

  // As root the copy keeps owner and bits.
  ASSERT_TRUE(platform::copy_file(dir / "prog", dir / "as_root"));
  struct stat st;
  ASSERT_EQ(stat((dir / "as_root").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 06755u);

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(nobody) != 0 || setuid(nobody) != 0) _exit(2);
    _exit(platform::copy_file(dir / "prog", dir / "as_nobody") ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_EQ(stat((dir / "as_nobody").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, nobody);
  EXPECT_EQ(st.st_mode & 07777, 0755u);  // rwx kept, set-user-ID and set-group-ID gone
  EXPECT_EQ(read_file(dir / "as_nobody"), "#!/bin/sh\n");
}

TEST_F(ChangeTest, CopyTreeNeverReadsThroughLinks) {
  write_file(dir / "outside/secret", "secret");
  write_file(dir / "t/a.txt", "a");
  fs::create_symlink(dir / "outside/secret", dir / "t/secret");
  fs::create_directory_symlink(dir / "outside", dir / "t/out");
  ASSERT_TRUE(copy_tree(dir / "t", dir / "u"));
  EXPECT_TRUE(fs::is_symlink(dir / "u/secret"));
  EXPECT_TRUE(fs::is_symlink(dir / "u/out"));
  EXPECT_EQ(fs::read_symlink(dir / "u/secret"), dir / "outside/secret");
  EXPECT_EQ(read_file(dir / "u/a.txt"), "a");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "u"), fs::directory_iterator()), 3);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "outside"), fs::directory_iterator()), 1);
}

TEST_F(ChangeTest, WriteFileAtomicReplacesWholeOrNotAtAll) {
  ASSERT_TRUE(write_file_atomic(dir / "j.json", "one"));
  ASSERT_TRUE(write_file_atomic(dir / "j.json", "two"));
  EXPECT_EQ(read_file(dir / "j.json"), "two");

  fail_nth(Op::Write, 1, ENOSPC);
  EXPECT_FALSE(write_file_atomic(dir / "j.json", "three"));
  EXPECT_EQ(read_file(dir / "j.json"), "two");
  EXPECT_EQ(tree(dir.path), (std::vector<std::string>{"j.json"}));  // no temporary file left
}

TEST_F(ChangeTest, FailNthFailsExactlyThatCall) {
  for (auto name : {"a", "b", "c"}) write_file(dir / name, name);
  fail_nth(Op::Rename, 2, EPERM);
  EXPECT_TRUE(rename_noreplace(dir / "a", dir / "a2"));
  auto r = rename_noreplace(dir / "b", dir / "b2");
  ASSERT_FALSE(r);
  EXPECT_EQ(display(r.error()), "Operation not permitted (os error 1)");
  EXPECT_TRUE(fs::exists(dir / "b"));
  EXPECT_TRUE(rename_noreplace(dir / "c", dir / "c2"));  // fires once
  EXPECT_TRUE(rename_noreplace(dir / "b", dir / "b2"));

  fail_nth(Op::Remove, 1, EIO);
  clear_faults();
  EXPECT_TRUE(remove_file(dir / "a2"));
}

template <int err>
int refuse_renameat2(int, const char*, int, const char*, unsigned) {
  errno = err;
  return -1;
}

// Where the kernel or the file system refuses RENAME_NOREPLACE, a rename checks the target first
// and still never replaces a file.
TEST_F(ChangeTest, RenameWithoutNoReplaceChecksFirst) {
  for (int err : {EINVAL, ENOSYS}) {
    sys_calls().renameat2 = err == EINVAL ? refuse_renameat2<EINVAL> : refuse_renameat2<ENOSYS>;
    write_file(dir / "a", "a");
    write_file(dir / "b", "b");
    OpenFolders folders;
    EXPECT_EQ(rename_noreplace(dir / "a", dir / "b").error().kind, ErrKind::AlreadyExists) << err;
    EXPECT_EQ(rename_noreplace(folders, dir.path.native() + "/", "a", "b").error().kind, ErrKind::AlreadyExists);
    EXPECT_TRUE(rename_noreplace(dir / "a", dir / "c")) << err;
    EXPECT_TRUE(rename_noreplace(folders, dir.path.native() + "/", "c", "d")) << err;
    reset_sys_calls();
    EXPECT_EQ(read_file(dir / "b"), "b");
    EXPECT_EQ(read_file(dir / "d"), "a");
    fs::remove(dir / "b");
    fs::remove(dir / "d");
  }
}

// Without clones and copy_file_range (another file system, an old kernel), a copy reads and
// writes; a copy whose mode or dates cannot be set is an error and leaves nothing.
TEST_F(ChangeTest, CopyFallsBackToReadAndWriteAndReportsWhatItCannotSet) {
  struct No {
    static int ficlone(int, int) { return errno = EOPNOTSUPP, -1; }
    static ssize_t copy_file_range(int, off64_t*, int, off64_t*, size_t, unsigned) { return errno = ENOSYS, -1; }
    static int fchmod(int, mode_t) { return errno = EPERM, -1; }
    static int futimens(int, const timespec*) { return errno = EIO, -1; }
  };
  const std::string big(300'000, 'x');
  write_file(dir / "a", big + "end");
  sys_calls().ficlone = No::ficlone;
  sys_calls().copy_file_range = No::copy_file_range;
  ASSERT_TRUE(platform::copy_file(dir / "a", dir / "b"));
  EXPECT_EQ(read_file(dir / "b"), big + "end");
  sys_calls().fchmod = No::fchmod;
  EXPECT_EQ(platform::copy_file(dir / "a", dir / "c").error().code, EPERM);
  reset_sys_calls();
  sys_calls().futimens = No::futimens;
  EXPECT_EQ(platform::copy_file(dir / "a", dir / "c").error().code, EIO);
  reset_sys_calls();
  EXPECT_FALSE(fs::exists(dir / "c"));
}

// A new file that cannot be made durable (its folder's sync fails) is not left behind, and a new
// file never replaces one.
TEST_F(ChangeTest, CreateFileDurableNeverReplacesAndLeavesNothingUnsynced) {
  write_file(dir / "a", "old");
  EXPECT_EQ(create_file_durable(dir / "a", "new").error().kind, ErrKind::AlreadyExists);
  EXPECT_EQ(read_file(dir / "a"), "old");
  struct No {
    static int fsync(int fd) {
      struct stat st;
      return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) ? (errno = EIO, -1) : ::fsync(fd);
    }
  };
  sys_calls().fsync = No::fsync;
  EXPECT_EQ(create_file_durable(dir / "b", "new").error().code, EIO);
  EXPECT_EQ(create_locked(dir / "c", "new").error().code, EIO);
  reset_sys_calls();
  EXPECT_EQ(tree(dir.path), std::vector<std::string>{"a"});
  fail_nth(Op::SyncDir, 1, EIO);
  EXPECT_EQ(sync_dir(dir.path).error().code, EIO);
  EXPECT_TRUE(sync_dir(dir.path));
}

TEST_F(ChangeTest, MakeDirsAndRemoveTree) {
  ASSERT_TRUE(make_dirs(dir / "x/y/z"));
  ASSERT_TRUE(make_dirs(dir / "x/y/z"));  // already there
  write_file(dir / "x/y/z/f", "");
  ASSERT_TRUE(remove_tree(dir / "x"));
  EXPECT_FALSE(fs::exists(dir / "x"));
  write_file(dir / "file", "");
  EXPECT_FALSE(make_dirs(dir / "file/sub"));
}

// A path with a NUL would name its leading part through the C interface: reads refuse it as
// writes do, so "a\0b" is never taken for "a".
TEST(ReadTest, PathWithNulNamesNothing) {
  TempDir dir;
  write_file(dir / "a", "secret");
  const fs::path bad((dir / "a").native() + std::string("\0b", 2));
  EXPECT_EQ(display(platform::read_file(bad).error()), "bad path");
  EXPECT_EQ(display(platform::status(bad).error()), "bad path");
  EXPECT_EQ(display(open_in(bad).error()), "bad path");
  EXPECT_EQ(display(list_dir(fs::path(dir.path.native() + std::string("\0x", 2))).error()), "bad path");
  EXPECT_FALSE(exists_nofollow(bad));
  EXPECT_FALSE(get_xattr(bad, "user.x"));
}

}  // namespace
}  // namespace vorl::platform

