#include "platform/memory.h"

#include "platform/fs.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace vorl::platform {

namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
// Blocks below this come from the heap, and freed ones stay in it (prefer_huge_pages).
constexpr size_t kMmapThreshold = size_t{32} << 20;
bool heap_kept = false;

// The start of a small file of the system's, or "" when it cannot be read. (read_file would
// zero 64 KiB for a file that tells no size, as these do: a dozen page faults at every start.)
std::string_view read_setting(const char* path, char (&buf)[128]) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  const ssize_t n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  return n > 0 ? std::string_view(buf, static_cast<size_t>(n)) : std::string_view();
}

bool unlimited(int resource) {
  struct rlimit limit;
  return ::getrlimit(resource, &limit) == 0 && limit.rlim_cur == RLIM_INFINITY;
}

bool huge_pages_on_request() {
  char buf[128];
  return read_setting("/sys/kernel/mm/transparent_hugepage/enabled", buf).find("[madvise]") != std::string_view::npos;
}

// Reserving address space is harmless only where nothing counts it against us: no limit on the
// address space or the data segment, and no strict accounting of what is promised.
bool may_reserve() {
  char buf[128];
  return unlimited(RLIMIT_AS) && unlimited(RLIMIT_DATA) &&
         !read_setting("/proc/sys/vm/overcommit_memory", buf).starts_with("2");
}

}  // namespace

// On a virtual machine a page fault costs some 10 µs, and a preview of 100,000 names touches
// 7,000 small pages: a third of its time. So the heap is grown once by 256 MB (address space
// only: nothing is touched), that range asks for huge pages, and blocks up to 32 MB come from it
// instead of mappings of their own. What is freed is kept for reuse rather than given back.
// The first 2 to 4 MB above the old top stay small pages: a run that needs little memory never
// touches a huge page, which the system zeroes whole.
void prefer_huge_pages() {
  if (!huge_pages_on_request() || !may_reserve()) return;
  constexpr size_t kReserve = size_t{256} << 20, kBlock = size_t{16} << 20;
  ::mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
  ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
  ::mallopt(M_TOP_PAD, static_cast<int>(kReserve - kBlock));
  const auto start = reinterpret_cast<uintptr_t>(::sbrk(0));
  void* volatile grow = std::malloc(kBlock);  // volatile: the pair must not be optimised away
  std::free(grow);
  ::mallopt(M_TOP_PAD, 128 << 10);
  const auto top = reinterpret_cast<uintptr_t>(::sbrk(0));
  const uintptr_t from = (start + 2 * kHugePage - 1) & ~(kHugePage - 1), to = top & ~(kHugePage - 1);
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  heap_kept = true;
}

HeapWarming::HeapWarming(size_t bytes, std::span<const std::span<char>> in_use) {
  bytes = std::min(bytes, kMmapThreshold - kHugePage);
  if (!heap_kept || bytes < kHugePage) return;
  block_ = std::malloc(bytes);  // taken here, so that it is this thread's heap that is warmed
  if (!block_) return;
  // The pages of the blocks in use first, then whole huge pages of the block, front first, in
  // pieces of a huge page at most, each taken by whichever thread is free (what is left is left to
  // the first touch).
  constexpr uintptr_t kPage = 4096;
  for (std::span<char> used : in_use) {
    const auto from = (reinterpret_cast<uintptr_t>(used.data()) + kPage - 1) & ~(kPage - 1);
    const auto to = (reinterpret_cast<uintptr_t>(used.data()) + used.size()) & ~(kPage - 1);
    for (uintptr_t at = from; at < to; at += kHugePage) pieces_.push_back({at, std::min<uintptr_t>(kHugePage, to - at)});
  }
  const auto start = reinterpret_cast<uintptr_t>(block_);
  for (uintptr_t at = (start + kHugePage - 1) & ~(kHugePage - 1); at + kHugePage <= start + bytes; at += kHugePage)
    pieces_.push_back({at, kHugePage});
  auto warm = [this] {
    for (size_t k; !stop_.load(std::memory_order_relaxed) && (k = next_.fetch_add(1)) < pieces_.size();)
      ::madvise(reinterpret_cast<void*>(pieces_[k].first), pieces_[k].second, MADV_POPULATE_WRITE);
  };
  const int threads = pieces_.size() > 1 && usable_cores() > 2 ? 2 : 1;
  for (int t = 0; t < threads; ++t) {
    try {
      threads_[t].emplace(warm);
    } catch (const std::system_error&) {
      break;
    }
  }
  if (!threads_[0]) {
    std::free(block_);
    block_ = nullptr;
  }
}

HeapWarming::~HeapWarming() {
  if (!block_) return;
  stop_ = true;
  for (auto& t : threads_)
    if (t) t->join();
  std::free(block_);
}

}  // namespace vorl::platform
