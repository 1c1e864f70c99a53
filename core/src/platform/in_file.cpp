#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fs.h"

namespace vorl::platform {

InFile::~InFile() {
  if (fd >= 0) ::close(fd);
}

Result<InFile> open_in(const fs::path& p) {
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(os_error(errno));
  return InFile(fd);
}

Result<uint64_t> length(const InFile& f) {
  struct stat st;
  if (::fstat(f.fd, &st) != 0) return std::unexpected(os_error(errno));
  return static_cast<uint64_t>(st.st_size);
}

Result<std::string> read_at(const InFile& f, uint64_t offset, size_t n) {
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
