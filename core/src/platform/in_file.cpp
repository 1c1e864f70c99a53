#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>

#include "platform/fs.h"
#include "platform/sys.h"

namespace vorl::platform {

InFile::~InFile() {
  if (fd >= 0) ::close(fd);
}

Result<InFile> open_in(const fs::path& p, uint64_t size) {
  if (has_nul(p)) return std::unexpected(bad_path());
  // Non-blocking, so that opening a FIFO returns at once (the path may have become one since its
  // status was taken); reads from it then fail.
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::unexpected(os_error(errno));
  return InFile(fd, size);
}

namespace {

// Scopes open now, and a number that changes whenever one opens or closes: a folder is used only
// in the same scopes as it was opened in.
std::atomic<int> g_scopes{0};
std::atomic<uint64_t> g_generation{0};

// This thread's last folder: its text, and once a second file was opened in it, the folder itself.
struct Near {
  std::string dir;
  int fd = -1;  // -1: not opened (yet); -2: could not be
  uint64_t generation = 0;
  void drop() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  ~Near() { drop(); }
};
thread_local Near near;

// The folder open for `dir` on this thread, or a negative number (not worth it yet, or it cannot
// be opened).
int near_folder(std::string_view dir) {
  const uint64_t generation = g_generation.load(std::memory_order_acquire);
  if (near.generation != generation || near.dir != dir) {
    near.drop();
    near.dir.assign(dir);
    near.generation = generation;
    return -1;  // the first file of a folder is opened by its path
  }
  if (near.fd == -1) {
    const int fd = ::open(near.dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    near.fd = fd >= 0 ? fd : -2;
  }
  return near.fd;
}

}  // namespace

NearbyOpens::NearbyOpens() {
  g_scopes.fetch_add(1);
  g_generation.fetch_add(1, std::memory_order_release);
}

NearbyOpens::~NearbyOpens() {
  g_generation.fetch_add(1, std::memory_order_release);
  g_scopes.fetch_sub(1);
  near.drop();  // other threads let theirs go at their next scope, or when they end
}

Result<InFile> open_listed(const std::string& p) {
  if (p.find('\0') != std::string::npos) return std::unexpected(bad_path());
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY;
  int fd = -1;
  if (g_scopes.load(std::memory_order_relaxed) > 0)
    if (auto parts = split_name(p))
      if (int dir = near_folder(parts->first); dir >= 0) fd = ::openat(dir, parts->second.data(), kFlags);
  // Also when the folder could not be held, or the name is not in it any more: the path's own answer.
  if (fd < 0) fd = ::open(p.c_str(), kFlags);
  if (fd < 0) return std::unexpected(os_error(errno));
  return InFile(fd, 0);
}

Result<InFile> open_in(const fs::path& p) {
  auto f = open_in(p, 0);
  if (!f) return f;
  struct stat st;
  if (::fstat(f->fd, &st) != 0) return std::unexpected(os_error(errno));
  if (!S_ISREG(st.st_mode)) return std::unexpected(os_error(S_ISDIR(st.st_mode) ? EISDIR : EINVAL));
  f->size = static_cast<uint64_t>(st.st_size);
  return f;
}

Result<void> read_into(const InFile& f, uint64_t offset, size_t n, std::string& out, Reads reads) {
  // A size that a file declares for its own parts is never trusted with memory: nothing is
  // allocated beyond the file's end as it was when opened.
  n = static_cast<size_t>(std::min<uint64_t>(n, f.size > offset ? f.size - offset : 0));
  int error = 0;
  // Filled by the reads themselves, not cleared first: a buffer used again for every file a run
  // reads would otherwise be written twice.
  out.resize_and_overwrite(n, [&](char* data, size_t room) {
    size_t got = 0;
    while (got < room) {
      ssize_t r = ::pread(f.fd, data + got, room - got, static_cast<off_t>(offset + got));
      if (r < 0) {
        if (errno == EINTR) continue;
        error = errno;
        return size_t{0};
      }
      if (r == 0) break;
      got += static_cast<size_t>(r);
      if (reads == Reads::Once) break;
    }
    return got;
  });
  if (error != 0) return std::unexpected(os_error(error));
  return {};
}

Result<std::string> read_at(const InFile& f, uint64_t offset, size_t n) {
  std::string out;
  if (auto r = read_into(f, offset, n, out); !r) return std::unexpected(r.error());
  return out;
}

}  // namespace vorl::platform
