#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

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

Result<InFile> open_listed(const fs::path& p) {
  if (has_nul(p)) return std::unexpected(bad_path());
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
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
