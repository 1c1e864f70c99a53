// Every operating-system call on files goes through here. Each call that changes the disk can be
// made to fail on its k-th use (fail_nth), every call from the k-th on can fail (fail_from), or the
// process can die or be signalled at its k-th call (crash_at, signal_at), so that every failure and
// crash of a batch can be tested. Below those, the system calls that make the changes are a table
// that a test can fill with its own (SysCalls): a result replaced at the call itself, a file made
// to appear just before it.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/time.h"

namespace vorl::platform {

namespace fs = std::filesystem;

struct Status {
  bool is_dir = false;
  bool is_regular = false;
  uint64_t size = 0;
  Instant modified;
  Instant accessed;
  std::optional<Instant> created;  // birth time, where the file system reports one
  uint64_t device = 0, inode = 0;  // which file it is, for caches that outlive a rename
};

// Whether a final symbolic link is followed to its target or stands for itself.
enum class Link { Follow, Own };
Result<Status> status(const fs::path& p, Link link = Link::Follow);
bool exists_nofollow(const fs::path& p);  // lstat succeeds
bool is_dir(const fs::path& p);           // follows links; false on any error

// Which file a path names (device and inode, not following a final link): tells a file of ours
// from another one that has taken its name.
struct FileId {
  uint64_t dev = 0, ino = 0;
  bool operator==(const FileId&) const = default;
};
std::optional<FileId> file_id(const fs::path& p);

// What a folder's entry is, not following links: File is a regular file, Other anything else that
// is neither a folder nor a link (a FIFO, a device, a socket). An entry whose type cannot be read
// counts as a link: whoever needs its type asks again.
enum class EntryType : uint8_t { File, Folder, Link, Other };

// A folder's entries but "." and "..", read in one go: their names (raw bytes) back to back,
// where each begins, and what each is. A folder of a million names takes three allocations.
struct Entries {
  std::string names;
  std::vector<uint32_t> starts;  // where each name begins in names; one more at the end
  std::vector<EntryType> types;

  size_t size() const { return types.size(); }
  std::string_view name(size_t i) const {
    return std::string_view(names).substr(starts[i], starts[i + 1] - starts[i]);
  }
};
Result<Entries> list_dir(const fs::path& p);

// Whether a folder compares names ignoring case: vfat, exFAT, NTFS, SMB and HFS+ mounts, and ext4 or
// f2fs folders with the casefold attribute. Probed once per folder and process.
bool folds_case(const fs::path& folder);
// Test seam: these folders and everything below them count as case-insensitive; empty clears.
void declare_case_insensitive(std::vector<fs::path> folders);

std::optional<std::string> get_xattr(const fs::path& p, const char* name, size_t max = 1 << 20);
// Whether the path may have extended attributes (true when that cannot be told), so that readers
// can skip asking for each one.
bool has_xattrs(const fs::path& p);

Result<std::string> read_file(const fs::path& p);
// Reads at most n bytes from the start in one go (short files give fewer).
Result<std::string> read_prefix(const fs::path& p, size_t n);

// A regular file open for reading at any offset (for readers that walk a file's structure);
// closed when dropped.
struct InFile {
  int fd = -1;
  uint64_t size = 0;
  InFile() = default;
  InFile(int f, uint64_t n) : fd(f), size(n) {}
  InFile(InFile&& o) noexcept : fd(std::exchange(o.fd, -1)), size(o.size) {}
  InFile& operator=(InFile&&) = delete;
  ~InFile();
};
// Fails for anything but a regular file, without blocking on a FIFO or a device.
Result<InFile> open_in(const fs::path& p);
// For a path whose status was just taken and showed a regular file of `size` bytes: opens it
// without asking for its status again (one system call fewer for each file a run reads).
Result<InFile> open_in(const fs::path& p, uint64_t size);
// For a path that its folder's listing showed as a regular file: opened without following a final
// link (a name that has become a link since fails) and without blocking on a FIFO, and without its
// status taken first. Its size is not known (0): whoever reads it asks the file, or reads to its end.
// The path comes as text, which a path object would take apart for nothing.
Result<InFile> open_listed(const std::string& path);
// While one lives, open_listed opens a file relative to its folder, which each thread holds open
// from the second file it opens there: the folders of a path are then looked up once per folder
// instead of once per file. A folder held in one scope is never used in another, so a folder
// replaced after a batch is never read through. Scopes may overlap (threads of their own).
struct NearbyOpens {
  NearbyOpens();
  NearbyOpens(const NearbyOpens&) = delete;
  NearbyOpens& operator=(const NearbyOpens&) = delete;
  ~NearbyOpens();
};
// The status of an open file.
Result<Status> status(const InFile& f);
// Reads n bytes at offset; fewer only at the end of the file.
Result<std::string> read_at(const InFile& f, uint64_t offset, size_t n);
// The same into `out`, whose room is used again (its bytes are replaced). Reads::Once makes one
// read, for a file of unknown size: a regular file gives fewer bytes than asked for only at its end.
enum class Reads { ToTheEnd, Once };
Result<void> read_into(const InFile& f, uint64_t offset, size_t n, std::string& out, Reads reads = Reads::ToTheEnd);

// Operations that change the disk; each can be made to fail through fail_nth.
enum class Op { Rename, Copy, SetTimes, Write, Remove, MakeDirs, SyncDir, Count };

Result<void> rename_noreplace(const fs::path& from, const fs::path& to);
// Folders held open while a batch renames inside them, so that each rename looks up only the two
// names it changes instead of walking both paths from the root. Only for folders that the renames
// themselves never move or replace. At most `limit` are open at once; all close when it is dropped.
struct OpenFolders {
  static constexpr size_t limit = 256;
  std::unordered_map<std::string, int> fds;  // -1: could not be opened
  std::string last_path;
  int last_fd = -1;
  OpenFolders() = default;
  OpenFolders(const OpenFolders&) = delete;
  OpenFolders& operator=(const OpenFolders&) = delete;
  ~OpenFolders();
};
// As above; when both names are in one folder, relative to that folder held open in `folders`.
Result<void> rename_noreplace(OpenFolders& folders, const fs::path& from, const fs::path& to);
// As above for two names in one folder, given as the text before them in their paths (up to and
// including the last "/"; empty for the working folder), so that no whole path is built.
Result<void> rename_noreplace(OpenFolders& folders, std::string_view dir, std::string_view from, std::string_view to);
// file_id of a name in a folder given the same way, looked up in the folder held open.
std::optional<FileId> file_id(OpenFolders& folders, std::string_view dir, std::string_view name);
Result<void> copy_file(const fs::path& from, const fs::path& to);  // clone or copy; keeps mode, times, xattrs
Result<void> copy_tree(const fs::path& from, const fs::path& to);  // a folder with all it holds
// Sets the modification time; a requested creation time that differs from the file's is an error
// (Linux cannot set birth times), after the modification time has been set.
Result<void> set_times(const fs::path& p, Instant created, Instant modified);
// Temp, fsync, rename, fsync folder; `more` follows `bytes` (a large text need not be copied behind a header).
Result<void> write_file_atomic(const fs::path& p, std::string_view bytes, std::string_view more = {});
Result<void> remove_file(const fs::path& p);
// Has the folder's entries (names made, renamed or removed in it) on disk. (Op::SyncDir)
Result<void> sync_dir(const fs::path& folder);
// Writes a new file durably under a name that nothing holds yet; an existing file is never
// replaced, and a file that cannot be made durable is removed again. (Op::Write)
Result<void> create_file_durable(const fs::path& p, std::string_view bytes);
Result<void> remove_tree(const fs::path& p);
Result<void> make_dirs(const fs::path& p);  // with missing parents, 0777 before umask

// A file held open under an exclusive flock; dropping it closes the file and frees the lock, as
// does the death of the process, which is how a live batch is told from a dead one.
struct Locked {
  int fd = -1;
  Locked() = default;
  explicit Locked(int f) : fd(f) {}
  Locked(Locked&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
  Locked& operator=(Locked&& o) noexcept;
  ~Locked();
};
// Writes a new file durably and locked from before it appears under its name, so no other process
// ever sees it unlocked while we live. Never replaces an existing file. (Op::Write)
Result<Locked> create_locked(const fs::path& p, std::string_view bytes);
// Appends and has the bytes on disk before returning. (Op::Write)
Result<void> append_durable(const Locked& f, std::string_view bytes);
// Cuts the locked file back to its first `size` bytes, on disk before it returns. (Op::Write)
Result<void> truncate_durable(const Locked& f, uint64_t size);
// Takes the lock of an existing file without waiting: nothing when another process holds it or
// the file is gone.
std::optional<Locked> try_lock(const fs::path& p);

// The error of an operation whose target is taken: "{path} already exists".
Error already_exists(const fs::path& p);

int process_id();
// The cores this process may run on (its affinity, which taskset or a container narrows).
int usable_cores();

// Test seam: the n-th call (from 1) of op from now on fails with errno err; n = 0 clears.
void fail_nth(Op op, long n, int err);
// Test seam over all disk-changing calls counted together: from the n-th on, every one fails with
// errno err (fail_from), or the process is killed (SIGKILL) instead of making the n-th (crash_at),
// or is sent `sig` before it makes the n-th (signal_at), which it then makes as usual.
void fail_from(long n, int err);
void crash_at(long n);
void signal_at(long n, int sig);
void clear_faults();

// The system calls behind the changes. Tests stand in for one (a wrapper that counts, fails with
// EINVAL, makes a file appear, then calls the real one) and put the table back with
// reset_sys_calls(); nothing else changes it.
struct SysCalls {
  int (*renameat2)(int, const char*, int, const char*, unsigned);
  int (*renameat)(int, const char*, int, const char*);
  int (*unlinkat)(int, const char*, int);
  int (*fsync)(int);
  int (*fdatasync)(int);
  ssize_t (*write)(int, const void*, size_t);
  int (*ficlone)(int to, int from);
  ssize_t (*copy_file_range)(int, off64_t*, int, off64_t*, size_t, unsigned);
  int (*fchmod)(int, mode_t);
  int (*futimens)(int, const timespec*);
};
SysCalls& sys_calls();
void reset_sys_calls();

// SIGINT and SIGTERM, from now on, only ask the batch to stop (at the next point where it can stop
// cleanly); stop_signal() says which came, 0 while none has.
void stop_on_signals();
int stop_signal();

}  // namespace vorl::platform
