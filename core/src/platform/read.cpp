#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <span>
#include <cerrno>

#include "platform/fs.h"
#include "platform/memory.h"
#include "platform/sys.h"

namespace vorl::platform {

namespace {

Instant from_statx(const statx_timestamp& t) { return {t.tv_sec, t.tv_nsec}; }

Result<Status> statx_at(int dir, const char* path, int flags) {
  struct statx sx{};
  if (::statx(dir, path, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return std::unexpected(os_error(errno));
  Status s;
  s.is_dir = S_ISDIR(sx.stx_mode);
  s.is_regular = S_ISREG(sx.stx_mode);
  s.size = sx.stx_size;
  s.modified = from_statx(sx.stx_mtime);
  s.accessed = from_statx(sx.stx_atime);
  // Not every file system records a creation time. The returned mask says whether this one did;
  // otherwise created keeps its default.
  if (sx.stx_mask & STATX_BTIME) s.created = from_statx(sx.stx_btime);
  s.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  s.inode = sx.stx_ino;
  return s;
}

}  // namespace

Result<Status> status(const fs::path& p, Link link) {
  if (has_nul(p)) return std::unexpected(bad_path());
  return statx_at(AT_FDCWD, p.c_str(), link == Link::Follow ? 0 : AT_SYMLINK_NOFOLLOW);
}

// With an empty name and AT_EMPTY_PATH, statx describes the descriptor itself, so renaming or
// replacing the path after opening does not change which file is meant.
Result<Status> status(const InFile& f) { return statx_at(f.fd, "", AT_EMPTY_PATH); }

// A dangling link exists here, since the link itself is examined. A path that cannot be examined,
// for instance for lack of permission, counts as absent.
bool exists_nofollow(const fs::path& p) {
  struct stat st;
  return !has_nul(p) && ::fstatat(AT_FDCWD, p.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Identifies a link by its own inode, not its target's.
std::optional<FileId> file_id(const fs::path& p) {
  struct stat st;
  if (has_nul(p) || ::fstatat(AT_FDCWD, p.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// Follows links, unlike the two above: a link to a folder is a folder here.
bool is_dir(const fs::path& p) {
  struct stat st;
  return !has_nul(p) && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Result<Entries> list_dir(const fs::path& p) {
  if (has_nul(p)) return std::unexpected(bad_path());
  int fd = ::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(os_error(errno));
  DIR* d = ::fdopendir(fd);
  if (!d) {
    int e = errno;
    ::close(fd);
    return std::unexpected(os_error(e));
  }
  Entries out;
  // Room for what the folder's size suggests (an entry takes some 16 to 40 bytes of it, its name
  // most of that), so that a folder of a hundred thousand names is not copied over as the lists
  // grow. A folder that once held far more keeps its size: the guess is capped, and untouched room
  // costs no memory anyway.
  struct stat self {};
  if (::fstat(fd, &self) == 0 && self.st_size > 0) {
    const size_t size = std::min<size_t>(static_cast<size_t>(self.st_size), size_t{32} << 20);
    out.names.reserve(size);
    out.starts.reserve(size / 24 + 1);
    out.types.reserve(size / 24);
  }
  // The listing's users (the names, their paths, their sort keys, the preview's items) fill about
  // three times the folder's size of this thread's heap in a run that reads a large folder (a
  // preview of 100,000 names: 12 MB; the worker threads' heaps are their own). A page warmed
  // beyond that is memory the run holds for nothing: eight times took a 100,000-name preview from
  // 24 to 46 MB and five times to 35, and neither was faster.
  constexpr size_t kWarmAbove = size_t{1} << 20;
  std::optional<HeapWarming> warming;
  if (self.st_size >= static_cast<off_t>(kWarmAbove)) {
    // The lists' room is filled as the folder is read, so it is faulted in first: as much of it as
    // a folder's entries mostly fill (names two fifths of its size, the rest three fifths).
    const std::span<char> in_use[] = {
        {out.names.data(), out.names.capacity() * 2 / 5},
        {reinterpret_cast<char*>(out.starts.data()), out.starts.capacity() * sizeof(uint32_t) * 3 / 5},
        {reinterpret_cast<char*>(out.types.data()), out.types.capacity() * sizeof(EntryType) * 3 / 5}};
    warming.emplace(3 * static_cast<size_t>(self.st_size), in_use);
  }
  while (dirent* e = ::readdir(d)) {
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    EntryType type = e->d_type == DT_DIR   ? EntryType::Folder
                     : e->d_type == DT_LNK ? EntryType::Link
                     : e->d_type == DT_REG ? EntryType::File
                                           : EntryType::Other;
    if (e->d_type == DT_UNKNOWN) {
      struct stat st;
      type = ::fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) != 0 ? EntryType::Link
             : S_ISDIR(st.st_mode)                         ? EntryType::Folder
             : S_ISLNK(st.st_mode)                         ? EntryType::Link
             : S_ISREG(st.st_mode)                         ? EntryType::File
                                                           : EntryType::Other;
    }
    out.starts.push_back(static_cast<uint32_t>(out.names.size()));
    out.names += n;
    out.types.push_back(type);
  }
  out.starts.push_back(static_cast<uint32_t>(out.names.size()));
  ::closedir(d);
  return out;
}

std::optional<std::string> get_xattr(const fs::path& p, const char* name, size_t max) {
  if (has_nul(p)) return std::nullopt;
  // A zero-sized buffer asks only for the length, so a value above max is refused before anything
  // is allocated.
  ssize_t n = ::getxattr(p.c_str(), name, nullptr, 0);
  if (n < 0 || static_cast<size_t>(n) > max) return std::nullopt;
  std::string buf(static_cast<size_t>(n), '\0');
  n = ::getxattr(p.c_str(), name, buf.data(), buf.size());
  if (n < 0) return std::nullopt;
  // The value may have shrunk between the two calls; one that grew past the buffer fails the
  // second call instead.
  buf.resize(static_cast<size_t>(n));
  return buf;
}

Result<std::string> read_prefix(const fs::path& p, size_t n) {
  // Only regular files: a FIFO or device named like a photo must not block the run.
  auto f = open_in(p);
  if (!f) return std::unexpected(f.error());
  return read_at(*f, 0, n);
}

Result<std::string> read_file(const fs::path& p) {
  if (has_nul(p)) return std::unexpected(bad_path());
  Fd f(::open(p.c_str(), O_RDONLY | O_CLOEXEC));
  if (f.fd < 0) return std::unexpected(os_error(errno));
  struct stat st;
  // The spare byte added below lets the end be seen without growing: for 100 bytes the buffer
  // holds 101, the first read gets 100 and the next returns 0.
  size_t want = ::fstat(f.fd, &st) == 0 && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
  // Sized from the status in one go; files that grow, or report no size, are read on to their end.
  std::string out(want + 1, '\0');
  size_t got = 0;
  for (;;) {
    if (got == out.size()) out.resize(out.size() * 2 + 65536);
    ssize_t r = ::read(f.fd, out.data() + got, out.size() - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error(errno));
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  out.resize(got);
  return out;
}

int process_id() { return static_cast<int>(::getpid()); }

// Counts the processors this thread may run on, which can be fewer than the machine has. Falls
// back to 1 when the mask cannot be read, as when the kernel's is larger than cpu_set_t.
int usable_cores() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return CPU_COUNT(&set);
}

}  // namespace vorl::platform
