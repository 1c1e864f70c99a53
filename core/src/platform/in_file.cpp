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

Result<InFile> open_in(const fs::path& p) {
  auto f = open_in(p, 0);
  if (!f) return f;
  struct stat st;
  if (::fstat(f->fd, &st) != 0) return std::unexpected(os_error(errno));
  if (!S_ISREG(st.st_mode)) return std::unexpected(os_error(S_ISDIR(st.st_mode) ? EISDIR : EINVAL));
  f->size = static_cast<uint64_t>(st.st_size);
  return f;
}

Result<std::string> read_at(const InFile& f, uint64_t offset, size_t n) {
  // A size that a file declares for its own parts is never trusted with memory: nothing is
  // allocated beyond the file's end as it was when opened.
  n = static_cast<size_t>(std::min<uint64_t>(n, f.size > offset ? f.size - offset : 0));
  std::string out(n, '\0');
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::pread(f.fd, out.data() + got, n - got, static_cast<off_t>(offset + got));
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

}  // namespace vorl::platform
