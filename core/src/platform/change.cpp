// The calls that change the disk. None of them ever replaces an existing file by accident: renames
// use RENAME_NOREPLACE and copies create their targets with O_EXCL. Each public call first asks the
// fault seam whether it is meant to fail, so tests can break a batch at any step; the system calls
// that change things go through the table of SysCalls, so tests can also change what one returns.
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "base/path.h"
#include "platform/fs.h"
#include "platform/sys.h"

namespace vorl::platform {

namespace {

// ---- fault seam -------------------------------------------------------------------------------

int real_ficlone(int to, int from) { return ::ioctl(to, FICLONE, from); }
ssize_t real_write(int fd, const void* p, size_t n) { return ::write(fd, p, n); }

constexpr SysCalls kRealCalls{
    .renameat2 = ::renameat2,
    .renameat = ::renameat,
    .unlinkat = ::unlinkat,
    .fsync = ::fsync,
    .fdatasync = ::fdatasync,
    .write = real_write,
    .ficlone = real_ficlone,
    .copy_file_range = ::copy_file_range,
    .fchmod = ::fchmod,
    .futimens = ::futimens,
};
SysCalls g_sys = kRealCalls;

struct Fault {
  long nth = 0;  // 0: not armed
  long calls = 0;
  int err = 0;
};

std::atomic<bool> g_armed{false};  // any fault armed: keeps the seam one relaxed load when unused
std::mutex g_fault_mutex;
std::array<Fault, static_cast<size_t>(Op::Count)> g_faults;
// Over all operations together: calls so far, the first failing one and the one not survived.
struct AllFault {
  long calls = 0, fail_from = 0, crash_at = 0, signal_at = 0;
  int err = 0, sig = 0;
} g_all;

void rearm() {
  bool any = g_all.fail_from != 0 || g_all.crash_at != 0 || g_all.signal_at != 0;
  for (const auto& f : g_faults) any |= f.nth != 0;
  g_armed.store(any, std::memory_order_relaxed);
}

// The injected error for this call of op, if it is the one that was asked to fail.
std::optional<Error> injected(Op op) {
  if (!g_armed.load(std::memory_order_relaxed)) return std::nullopt;
  std::lock_guard lock(g_fault_mutex);
  const long all = ++g_all.calls;
  if (all == g_all.crash_at) ::raise(SIGKILL);
  if (all == g_all.signal_at) ::raise(g_all.sig);
  if (g_all.fail_from != 0 && all >= g_all.fail_from) return os_error(g_all.err);
  Fault& f = g_faults[static_cast<size_t>(op)];
  if (f.nth == 0) return std::nullopt;
  if (++f.calls != f.nth) return std::nullopt;
  f.nth = 0;
  return os_error(f.err);
}

// ---- helpers ----------------------------------------------------------------------------------

std::unexpected<Error> fail_errno() { return std::unexpected(os_error(errno)); }

// Copies every extended attribute that the target accepts; attributes of namespaces the target
// refuses (security.*, trusted.* for ordinary users) are not an error.
void copy_xattrs(int from, int to) {
  ssize_t n = flistxattr(from, nullptr, 0);
  if (n <= 0) return;
  std::string names(static_cast<size_t>(n), '\0');
  n = flistxattr(from, names.data(), names.size());
  if (n <= 0) return;
  names.resize(static_cast<size_t>(n));
  std::string value;
  for (size_t at = 0; at < names.size();) {
    const char* name = names.c_str() + at;
    at += std::char_traits<char>::length(name) + 1;
    ssize_t len = fgetxattr(from, name, nullptr, 0);
    if (len < 0) continue;
    value.resize(static_cast<size_t>(len));
    len = fgetxattr(from, name, value.data(), value.size());
    if (len < 0) continue;
    fsetxattr(to, name, value.data(), static_cast<size_t>(len), 0);
  }
}

// Owner (where allowed), mode and times of `st` onto the open file `to`. Ownership first: a
// change of owner clears the set-id bits that the mode then puts back, but only for the owner and
// group they were given with: a copy that stays the copier's would otherwise be a set-user-ID
// program of the copier's own.
Result<void> copy_status(int to, const struct stat& st) {
  // Only root may give files away; others keep their own ownership, as any copy does, and keep
  // the group when they belong to it. Where even that fails, the owner and group the copy has are
  // checked below before any set-id bit goes on: a copy owned by the copier is no failure.
  mode_t mode = st.st_mode & 07777;
  if (fchown(to, st.st_uid, st.st_gid) != 0 && fchown(to, static_cast<uid_t>(-1), st.st_gid) != 0) mode &= ~S_ISGID;
  struct stat now;
  if (fstat(to, &now) != 0) {
    mode &= ~(S_ISUID | S_ISGID);
  } else {
    if (now.st_uid != st.st_uid) mode &= ~S_ISUID;
    if (now.st_gid != st.st_gid) mode &= ~S_ISGID;
  }
  if (g_sys.fchmod(to, mode) != 0) return fail_errno();
  const timespec times[2] = {st.st_atim, st.st_mtim};
  if (g_sys.futimens(to, times) != 0) return fail_errno();
  return {};
}

// Data of `from` into `to`: a clone where the file system shares extents, else copy_file_range
// (done in the kernel), else plain reads and writes.
Result<void> copy_data(int from, int to, off_t size) {
  if (g_sys.ficlone(to, from) == 0) return {};
  off_t done = 0;
  bool in_kernel = true;
  while (in_kernel && done < size) {
    ssize_t n = g_sys.copy_file_range(from, nullptr, to, nullptr, static_cast<size_t>(size - done), 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return fail_errno();
      in_kernel = false;
    } else if (n == 0) {
      break;  // the file shrank under us; the loop below catches any tail that grew
    } else {
      done += n;
    }
  }
  // Plain copy of whatever is left (all of it when the kernel could not help; also any bytes
  // written after the size was taken).
  if (lseek(from, done, SEEK_SET) < 0 || lseek(to, done, SEEK_SET) < 0) return fail_errno();
  // Taken only here, where the kernel could not copy: room kept per thread would be zeroed in
  // every thread of every run, copy or not.
  std::vector<char> buf(1 << 16);
  for (;;) {
    ssize_t n = ::read(from, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail_errno();
    }
    if (n == 0) return {};
    for (ssize_t off = 0; off < n;) {
      ssize_t w = g_sys.write(to, buf.data() + off, static_cast<size_t>(n - off));
      if (w < 0) {
        if (errno == EINTR) continue;
        return fail_errno();
      }
      off += w;
    }
  }
}

// The open regular file `in` (status `st`) into `name`, created in the folder open as `dir`; `to`
// names the result in messages. A failed copy leaves nothing behind.
Result<void> copy_open_file(int in, const struct stat& st, int dir, const char* name, const fs::path& to) {
  Fd out(::openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (out.fd < 0) return std::unexpected(errno == EEXIST ? already_exists(to) : os_error(errno));
  auto done = copy_data(in, out.fd, st.st_size);
  if (done) {
    copy_xattrs(in, out.fd);
    done = copy_status(out.fd, st);
  }
  if (!done) ::unlinkat(dir, name, 0);  // ours: made with O_EXCL above
  return done;
}

Result<void> copy_file_unchecked(const fs::path& from, const fs::path& to) {
  Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.fd < 0) return fail_errno();
  struct stat st;
  if (fstat(in.fd, &st) != 0) return fail_errno();
  if (S_ISDIR(st.st_mode)) return std::unexpected(os_error(EISDIR));
  return copy_open_file(in.fd, st, AT_FDCWD, to.c_str(), to);
}

Result<void> copy_dir(int in, const struct stat& st, int into, const char* name, const fs::path& to);

// Entry `name` of the folder open as `from` into the folder open as `into`: folders recurse, files
// copy, links are recreated as links, pipes and device nodes are made anew; sockets cannot be copied
// and are left out. Everything is reached by descriptor and never through a link, so an entry
// swapped for a link after it was looked at cannot pull in anything from outside the tree.
Result<void> copy_entry(int from, int into, const char* name, const fs::path& to) {
  struct stat st;
  if (fstatat(from, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return fail_errno();
  if (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)) {
    if (S_ISREG(st.st_mode))
      if (auto fault = injected(Op::Copy)) return std::unexpected(*fault);
    // O_NONBLOCK: an entry swapped for a pipe must not hang the copy; the type is checked again.
    const int kind = S_ISDIR(st.st_mode) ? O_DIRECTORY : O_NONBLOCK;
    Fd in(::openat(from, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | kind));
    if (in.fd < 0) return fail_errno();
    struct stat now;
    if (fstat(in.fd, &now) != 0) return fail_errno();
    if ((now.st_mode & S_IFMT) != (st.st_mode & S_IFMT)) return std::unexpected(os_error(EAGAIN));
    if (S_ISDIR(now.st_mode)) return copy_dir(in.fd, now, into, name, to);
    return copy_open_file(in.fd, now, into, name, to);
  }
  if (S_ISLNK(st.st_mode)) {
    std::string target(static_cast<size_t>(st.st_size) + 1, '\0');
    ssize_t n = readlinkat(from, name, target.data(), target.size());
    if (n < 0) return fail_errno();
    target.resize(static_cast<size_t>(n));
    if (symlinkat(target.c_str(), into, name) != 0) return fail_errno();
    const timespec times[2] = {st.st_atim, st.st_mtim};
    utimensat(into, name, times, AT_SYMLINK_NOFOLLOW);
    return {};
  }
  if (S_ISSOCK(st.st_mode)) return {};
  if (mknodat(into, name, st.st_mode, st.st_rdev) != 0) return fail_errno();
  return {};
}

// The folder open as `in` (status `st`) into a new folder `name` inside the folder open as `into`.
Result<void> copy_dir(int in, const struct stat& st, int into, const char* name, const fs::path& to) {
  if (::mkdirat(into, name, 0700) != 0) return std::unexpected(errno == EEXIST ? already_exists(to) : os_error(errno));
  auto fail = [&](Error e) -> Result<void> {
    std::error_code ec;
    fs::remove_all(to, ec);  // ours: made by the mkdirat above
    return std::unexpected(std::move(e));
  };
  Fd out(::openat(into, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (out.fd < 0) return fail(os_error(errno));
  // Listed through a descriptor of its own, so the reading position of `in` is not shared.
  DIR* dir = fdopendir(::openat(in, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return fail(os_error(errno));
  std::vector<std::string> names;
  errno = 0;
  while (dirent* e = readdir(dir)) {
    std::string_view n = e->d_name;
    if (n != "." && n != "..") names.emplace_back(n);
  }
  int read_err = errno;
  closedir(dir);
  if (read_err != 0) return fail(os_error(read_err));
  for (const auto& n : names) {
    if (auto r = copy_entry(in, out.fd, n.c_str(), paths::join(to, n)); !r) return fail(std::move(r.error()));
  }
  copy_xattrs(in, out.fd);
  // Last: filling the folder changed its times.
  if (auto r = copy_status(out.fd, st); !r) return fail(std::move(r.error()));
  return {};
}

Result<void> copy_tree_unchecked(const fs::path& from, const fs::path& to) {
  Fd in(::open(from.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (in.fd < 0) return fail_errno();
  struct stat st;
  if (fstat(in.fd, &st) != 0) return fail_errno();
  return copy_dir(in.fd, st, AT_FDCWD, to.c_str(), to);
}

std::atomic<unsigned long> g_temp_counter{0};

// A rename inside the folder open as `dir` (or AT_FDCWD) that never replaces anything; `to()`
// gives the target's path for messages.
template <class Target>
Result<void> rename_at(int dir, const char* from, const char* to_name, const Target& to) {
  if (g_sys.renameat2(dir, from, dir, to_name, RENAME_NOREPLACE) == 0) return {};
  if (errno == EEXIST) return std::unexpected(already_exists(to()));
  if (errno != EINVAL && errno != ENOSYS) return fail_errno();
  // The file system refuses the flag (or the rename itself is invalid, which rename repeats):
  // check, then rename. Only here can a file that appears in between be replaced.
  struct stat st;
  if (fstatat(dir, to_name, &st, AT_SYMLINK_NOFOLLOW) == 0) return std::unexpected(already_exists(to()));
  if (g_sys.renameat(dir, from, dir, to_name) != 0) return fail_errno();
  return {};
}

void close_all(OpenFolders& f) {
  for (const auto& [path, fd] : f.fds) {
    if (fd >= 0) ::close(fd);
  }
  f.fds.clear();
  f.last_fd = -1;
}

// The folder held open for `path` (opened on first use), or -1 when it cannot be opened (the
// whole-path call then says why).
int open_folder(OpenFolders& f, std::string_view path) {
  if (f.last_fd >= 0 && path == f.last_path) return f.last_fd;
  auto it = f.fds.find(std::string(path));
  if (it == f.fds.end()) {
    if (f.fds.size() >= OpenFolders::limit) close_all(f);
    const std::string key(path);
    it = f.fds.emplace(key, ::open(key.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)).first;
  }
  f.last_path = it->first;
  f.last_fd = it->second;
  return it->second;
}

// The folder of p and a fresh hidden name in it to write p under first. The temporary name never
// ends in the target's extension, so half-written files are never mistaken for finished ones.
Result<std::pair<fs::path, fs::path>> temp_beside(const fs::path& p) {
  auto name = paths::file_name(p);
  if (!name) return std::unexpected(os_error(EISDIR));
  const fs::path folder = paths::parent(p).value_or(fs::path());
  fs::path dir_path = folder.empty() ? fs::path(".") : folder;
  fs::path tmp = dir_path / fmt::format(".{}.{}-{}.tmp", *name, ::getpid(), g_temp_counter++);
  return std::pair{std::move(dir_path), std::move(tmp)};
}

constexpr std::string_view kNul("\0", 1);

// A name of a path given as text (at most NAME_MAX bytes, no NUL), ended by a NUL in `buf` as the
// system wants it: no whole path is built for a call in a folder held open.
const char* terminated(std::string_view name, char (&buf)[NAME_MAX + 1]) {
  *std::copy(name.begin(), name.end(), buf) = '\0';
  return buf;
}

// All of bytes, or the errno of the write that failed (0 when all went out).
int write_all(int fd, std::string_view bytes) {
  for (size_t off = 0; off < bytes.size();) {
    ssize_t w = g_sys.write(fd, bytes.data() + off, bytes.size() - off);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    off += static_cast<size_t>(w);
  }
  return 0;
}

Result<void> sync_dir_unchecked(const fs::path& folder) {
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd < 0 || g_sys.fsync(dir.fd) != 0) return fail_errno();
  return {};
}

// Whether a file written under a hidden name beside its own may replace what holds that name.
enum class Replace { Yes, No };

// The bytes into a hidden file beside p, on disk, then renamed to p and the folder synced. A new
// file (Replace::No) that cannot be made durable is removed again: nobody may act on a file that a
// crash could take back.
Result<void> write_beside(const fs::path& p, std::string_view bytes, std::string_view more, Replace replace) {
  if (has_nul(p)) return std::unexpected(bad_path());
  auto beside = temp_beside(p);
  if (!beside) return std::unexpected(beside.error());
  const auto& [dir_path, tmp] = *beside;
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return fail_errno();
  auto fail = [&](int err) -> Result<void> {
    ::close(fd);
    ::unlink(tmp.c_str());
    return std::unexpected(os_error(err));
  };
  if (int err = write_all(fd, bytes)) return fail(err);
  if (int err = write_all(fd, more)) return fail(err);
  if (g_sys.fsync(fd) != 0) return fail(errno);
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return std::unexpected(os_error(err));
  }
  const int moved = replace == Replace::Yes
                        ? g_sys.renameat(AT_FDCWD, tmp.c_str(), AT_FDCWD, p.c_str())
                        : g_sys.renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, p.c_str(), RENAME_NOREPLACE);
  if (moved != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return std::unexpected(err == EEXIST ? already_exists(p) : os_error(err));
  }
  // The rename is durable only once the folder itself is on disk.
  auto synced = sync_dir_unchecked(dir_path);
  if (!synced && replace == Replace::No) ::unlink(p.c_str());
  return synced;
}

}  // namespace

// ---- the operations ---------------------------------------------------------------------------

Error already_exists(const fs::path& p) {
  return make_error(fmt::format("{} already exists", paths::show(p)), ErrKind::AlreadyExists);
}

Result<void> rename_noreplace(const fs::path& from, const fs::path& to) {
  if (auto fault = injected(Op::Rename)) return std::unexpected(*fault);
  if (has_nul(from) || has_nul(to)) return std::unexpected(bad_path());
  return rename_at(AT_FDCWD, from.c_str(), to.c_str(), [&] { return to; });
}

OpenFolders::~OpenFolders() { close_all(*this); }

Result<void> rename_noreplace(OpenFolders& folders, const fs::path& from, const fs::path& to) {
  if (auto fault = injected(Op::Rename)) return std::unexpected(*fault);
  if (has_nul(from) || has_nul(to)) return std::unexpected(bad_path());
  const auto a = split_name(from.native()), b = split_name(to.native());
  const int dir = a && b && a->first == b->first ? open_folder(folders, a->first) : -1;
  auto target = [&] { return to; };
  if (dir < 0) return rename_at(AT_FDCWD, from.c_str(), to.c_str(), target);
  return rename_at(dir, a->second.data(), b->second.data(), target);
}

Result<void> rename_noreplace(OpenFolders& folders, std::string_view dir, std::string_view from, std::string_view to) {
  auto whole = [&](std::string_view name) { return fs::path(std::string(dir).append(name)); };
  auto plain = [](std::string_view n) {
    return !n.empty() && n != "." && n != ".." && n.size() <= NAME_MAX && n.find('/') == std::string_view::npos;
  };
  if (!plain(from) || !plain(to)) return rename_noreplace(folders, whole(from), whole(to));
  if (auto fault = injected(Op::Rename)) return std::unexpected(*fault);
  if (dir.find(kNul) != dir.npos || from.find(kNul) != from.npos || to.find(kNul) != to.npos) {
    return std::unexpected(bad_path());
  }
  char a[NAME_MAX + 1], b[NAME_MAX + 1];
  terminated(from, a);
  terminated(to, b);
  auto target = [&] { return whole(to); };
  if (dir.empty()) return rename_at(AT_FDCWD, a, b, target);
  const int fd = open_folder(folders, dir.size() == 1 ? dir : dir.substr(0, dir.size() - 1));
  if (fd < 0) return rename_at(AT_FDCWD, whole(from).c_str(), whole(to).c_str(), target);
  return rename_at(fd, a, b, target);
}

std::optional<FileId> file_id(OpenFolders& folders, std::string_view dir, std::string_view name) {
  auto whole = [&] { return fs::path(std::string(dir).append(name)); };
  if (dir.empty() || name.size() > NAME_MAX || name.find('/') != name.npos) return file_id(whole());
  const int fd = open_folder(folders, dir.size() == 1 ? dir : dir.substr(0, dir.size() - 1));
  if (fd < 0) return file_id(whole());
  if (dir.find(kNul) != dir.npos || name.find(kNul) != name.npos) return std::nullopt;
  char n[NAME_MAX + 1];
  struct stat st;
  if (::fstatat(fd, terminated(name, n), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

Result<void> copy_file(const fs::path& from, const fs::path& to) {
  if (auto fault = injected(Op::Copy)) return std::unexpected(*fault);
  if (has_nul(from) || has_nul(to)) return std::unexpected(bad_path());
  return copy_file_unchecked(from, to);
}

Result<void> copy_tree(const fs::path& from, const fs::path& to) {
  if (auto fault = injected(Op::Copy)) return std::unexpected(*fault);
  if (has_nul(from) || has_nul(to)) return std::unexpected(bad_path());
  return copy_tree_unchecked(from, to);
}

Result<void> set_times(const fs::path& p, Instant created, Instant modified) {
  if (auto fault = injected(Op::SetTimes)) return std::unexpected(*fault);
  if (has_nul(p)) return std::unexpected(bad_path());
  // Times before 1970 cannot be kept; they become the epoch itself.
  auto spec = [](Instant t) {
    return t.secs < 0 ? timespec{0, 0} : timespec{static_cast<time_t>(t.secs), static_cast<long>(t.nanos)};
  };
  // A link's own dates, never its target's: a link planted among the files could point anywhere.
  const timespec times[2] = {{0, UTIME_OMIT}, spec(modified)};
  if (utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return fail_errno();
  struct statx sx;
  if (statx(AT_FDCWD, p.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) != 0 || !(sx.stx_mask & STATX_BTIME)) {
    return {};  // no birth time here: nothing that could differ
  }
  const timespec want = spec(created);
  if (sx.stx_btime.tv_sec == want.tv_sec && sx.stx_btime.tv_nsec == want.tv_nsec) return {};
  return std::unexpected(
      make_error("Linux cannot change a file's creation date; only the modification date was set"));
}

Result<void> sync_dir(const fs::path& folder) {
  if (auto fault = injected(Op::SyncDir)) return std::unexpected(*fault);
  return sync_dir_unchecked(folder);
}

Result<void> write_file_atomic(const fs::path& p, std::string_view bytes, std::string_view more) {
  if (auto fault = injected(Op::Write)) return std::unexpected(*fault);
  return write_beside(p, bytes, more, Replace::Yes);
}

Result<void> create_file_durable(const fs::path& p, std::string_view bytes) {
  if (auto fault = injected(Op::Write)) return std::unexpected(*fault);
  return write_beside(p, bytes, {}, Replace::No);
}

Result<void> remove_file(const fs::path& p) {
  if (auto fault = injected(Op::Remove)) return std::unexpected(*fault);
  if (has_nul(p)) return std::unexpected(bad_path());
  if (g_sys.unlinkat(AT_FDCWD, p.c_str(), 0) != 0) return fail_errno();
  return {};
}

Result<void> remove_tree(const fs::path& p) {
  if (auto fault = injected(Op::Remove)) return std::unexpected(*fault);
  if (has_nul(p)) return std::unexpected(bad_path());
  std::error_code ec;
  fs::remove_all(p, ec);  // never follows links
  if (ec) return std::unexpected(os_error(ec.value()));
  return {};
}

Result<void> make_dirs(const fs::path& p) {
  if (auto fault = injected(Op::MakeDirs)) return std::unexpected(*fault);
  if (has_nul(p)) return std::unexpected(bad_path());
  std::error_code ec;
  fs::create_directories(p, ec);
  if (ec) return std::unexpected(os_error(ec.value()));
  return {};
}

Locked& Locked::operator=(Locked&& o) noexcept {
  if (this != &o) {
    if (fd >= 0) ::close(fd);
    fd = std::exchange(o.fd, -1);
  }
  return *this;
}

Locked::~Locked() {
  if (fd >= 0) ::close(fd);
}

Result<Locked> create_locked(const fs::path& p, std::string_view bytes) {
  if (auto fault = injected(Op::Write)) return std::unexpected(*fault);
  if (has_nul(p)) return std::unexpected(bad_path());
  auto beside = temp_beside(p);
  if (!beside) return std::unexpected(beside.error());
  const auto& [dir_path, tmp] = *beside;
  Locked f(::open(tmp.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (f.fd < 0) return fail_errno();
  auto fail = [&](int err) -> Result<Locked> {
    ::unlink(tmp.c_str());
    return std::unexpected(os_error(err));
  };
  if (::flock(f.fd, LOCK_EX | LOCK_NB) != 0) return fail(errno);
  if (int err = write_all(f.fd, bytes)) return fail(err);
  if (g_sys.fsync(f.fd) != 0) return fail(errno);
  if (g_sys.renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, p.c_str(), RENAME_NOREPLACE) != 0) {
    const int err = errno;
    if (err != EEXIST) return fail(err);
    ::unlink(tmp.c_str());
    return std::unexpected(already_exists(p));
  }
  if (auto r = sync_dir_unchecked(dir_path); !r) {
    ::unlink(p.c_str());  // ours: nothing was there a moment ago, and it is locked
    return std::unexpected(std::move(r.error()));
  }
  return f;
}

Result<void> append_durable(const Locked& f, std::string_view bytes) {
  if (auto fault = injected(Op::Write)) return std::unexpected(*fault);
  if (int err = write_all(f.fd, bytes)) return std::unexpected(os_error(err));
  if (g_sys.fdatasync(f.fd) != 0) return fail_errno();
  return {};
}

Result<void> truncate_durable(const Locked& f, uint64_t size) {
  if (auto fault = injected(Op::Write)) return std::unexpected(*fault);
  if (::ftruncate(f.fd, static_cast<off_t>(size)) != 0) return fail_errno();
  if (g_sys.fdatasync(f.fd) != 0) return fail_errno();
  return {};
}

std::optional<Locked> try_lock(const fs::path& p) {
  if (has_nul(p)) return std::nullopt;
  Locked f(::open(p.c_str(), O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW));
  if (f.fd < 0 || ::flock(f.fd, LOCK_EX | LOCK_NB) != 0) return std::nullopt;
  // The file may have been removed (or replaced) between our open and our lock.
  struct stat held, now;
  if (fstat(f.fd, &held) != 0 || lstat(p.c_str(), &now) != 0) return std::nullopt;
  if (held.st_dev != now.st_dev || held.st_ino != now.st_ino) return std::nullopt;
  return f;
}

void fail_nth(Op op, long n, int err) {
  std::lock_guard lock(g_fault_mutex);
  g_faults[static_cast<size_t>(op)] = Fault{n, 0, err};
  rearm();
}

void fail_from(long n, int err) {
  std::lock_guard lock(g_fault_mutex);
  g_all = {0, n, g_all.crash_at, g_all.signal_at, err, g_all.sig};
  rearm();
}

void crash_at(long n) {
  std::lock_guard lock(g_fault_mutex);
  g_all = {0, g_all.fail_from, n, g_all.signal_at, g_all.err, g_all.sig};
  rearm();
}

void signal_at(long n, int sig) {
  std::lock_guard lock(g_fault_mutex);
  g_all = {0, g_all.fail_from, g_all.crash_at, n, g_all.err, sig};
  rearm();
}

SysCalls& sys_calls() { return g_sys; }
void reset_sys_calls() { g_sys = kRealCalls; }

namespace {
std::atomic<int> g_stop_signal{0};
extern "C" void note_stop_signal(int sig) { g_stop_signal.store(sig, std::memory_order_relaxed); }
}  // namespace

void stop_on_signals() {
  struct sigaction sa {};
  sa.sa_handler = note_stop_signal;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM}) sigaction(sig, &sa, nullptr);
}

int stop_signal() { return g_stop_signal.load(std::memory_order_relaxed); }

void clear_faults() {
  std::lock_guard lock(g_fault_mutex);
  g_faults = {};
  g_all = {};
  g_armed.store(false, std::memory_order_relaxed);
}

}  // namespace vorl::platform
