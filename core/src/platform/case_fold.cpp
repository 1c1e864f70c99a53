/*
 * Tells whether names in a folder are compared ignoring case, by asking the kernel and remembering
 * the answer per path. Declared folders are checked before remembered answers, so a declaration
 * also counts for a path already probed. One mutex guards both, and is not held while the disk is
 * asked.
 */
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/fs.h"

namespace vorl::platform {

namespace {

// File systems that compare names ignoring case, by their statfs type.
bool folding_type(long type) {
  switch (static_cast<unsigned long>(type)) {
    case MSDOS_SUPER_MAGIC:  // vfat
    case EXFAT_SUPER_MAGIC:
    case 0x5346544eUL:       // NTFS (ntfs, ntfs3)
    case CIFS_SUPER_MAGIC:
    case SMB2_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case 0x4244UL:           // HFS
    case 0x482bUL:           // HFS+
      return true;
    default:
      return false;
  }
}

bool probe(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool folds = false;
  struct statfs info{};
  if (::fstatfs(fd, &info) == 0) folds = folding_type(info.f_type);
  // ext4 and f2fs mark single folders case-insensitive.
  long flags = 0;
  // Where the ioctl is not supported it fails, and the folder counts as case-sensitive.
  if (!folds && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) folds = (flags & FS_CASEFOLD_FL) != 0;
  ::close(fd);
  return folds;
}

struct Probes {
  std::mutex lock;
  std::unordered_map<std::string, bool> known;
  std::vector<std::string> declared;  // test seam
};

Probes& probes() {
  static Probes p;
  return p;
}

}  // namespace

bool folds_case(const fs::path& folder) {
  const std::string& key = folder.empty() ? std::string(".") : folder.native();
  Probes& p = probes();
  {
    std::lock_guard g(p.lock);
    // Matches whole components: "/a/b" covers "/a/b/c" but not "/a/bc", whose next character is
    // 'c'.
    for (const auto& d : p.declared)
      if (key.compare(0, d.size(), d) == 0 && (key.size() == d.size() || key[d.size()] == '/')) return true;
    if (auto it = p.known.find(key); it != p.known.end()) return it->second;
  }
  const bool folds = probe(key);
  std::lock_guard g(p.lock);
  // Two threads may have probed the same path at once; emplace keeps the first answer.
  p.known.emplace(key, folds);
  return folds;
}

void declare_case_insensitive(std::vector<fs::path> folders) {
  Probes& p = probes();
  std::lock_guard g(p.lock);
  // Each call replaces the previous list, so an empty one withdraws every declaration.
  p.declared.clear();
  for (auto& f : folders) p.declared.push_back(f.native());
}

}  // namespace vorl::platform
