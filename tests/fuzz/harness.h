// What the harnesses share: fuzz input as a file on a memory file system, a folder there for what
// a harness writes back, and a watch on the largest single allocation a reader makes.
#pragma once
#include <sanitizer/allocator_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "meta/readers.h"

namespace fuzz {

// Stops the run with a message libFuzzer reports as a crash, keeping the input.
[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "property violated: %s\n", what);
  std::abort();
}

// The bytes as a regular file (an anonymous memory file), reachable by path until destroyed.
struct MemFile {
  int fd = -1;
  std::string path;
  explicit MemFile(std::string_view bytes) {
    fd = memfd_create("fuzz", MFD_CLOEXEC);
    if (fd < 0) fail("memfd_create");
    for (size_t done = 0; done < bytes.size();) {
      ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) fail("write");
      done += static_cast<size_t>(n);
    }
    path = "/proc/self/fd/" + std::to_string(fd);
  }
  ~MemFile() { ::close(fd); }
};

// A fresh folder in memory for what a harness writes, named after it: the writers sync.
inline std::filesystem::path memory_folder(std::string_view harness) {
  std::string tmpl = "/dev/shm/vorl-fuzz-" + std::string(harness) + "-XXXXXX";
  if (!mkdtemp(tmpl.data())) fail("mkdtemp");
  return tmpl;
}

// The file opened as every metadata reader gets it.
inline vorl::meta::Source source(const MemFile& file) {
  auto src = vorl::meta::open_source(file.path);
  if (!src) fail("a regular file that cannot be opened");
  return std::move(*src);
}

// Whether two readers found exactly the same: the same keys in the same order, numbers to the bit.
inline bool same(const vorl::meta::Map& a, const vorl::meta::Map& b) {
  if (a.items.size() != b.items.size()) return false;
  for (size_t i = 0; i < a.items.size(); ++i) {
    const auto& [ka, va] = a.items[i];
    const auto& [kb, vb] = b.items[i];
    if (ka != kb || va.v.index() != vb.v.index()) return false;
    if (auto* x = std::get_if<double>(&va.v)) {
      const double y = std::get<double>(vb.v);
      if (std::memcmp(x, &y, sizeof y) != 0) return false;
    } else if (va.v != vb.v) {
      return false;
    }
  }
  return true;
}

// The largest allocation made while a Watch is alive (libFuzzer runs one input at a time).
inline size_t g_largest = 0;
inline bool g_watching = false;
inline void on_malloc(const volatile void*, size_t size) {
  if (g_watching && size > g_largest) g_largest = size;
}
inline void on_free(const volatile void*) {}

struct Watch {
  Watch() {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
    (void)installed;
    g_largest = 0;
    g_watching = true;
  }
  ~Watch() { g_watching = false; }
  size_t largest() const { return g_largest; }
};

}  // namespace fuzz
