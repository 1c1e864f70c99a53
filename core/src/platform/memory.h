// How the process takes its memory from the system.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

namespace vorl::platform {

// Lets the heap's memory come in huge pages where the system gives them on request, and keeps
// what is freed for reuse: a batch of a million names fills hundreds of megabytes, and each small
// page costs a fault of its own. Nothing changes where address space is limited or strictly
// accounted. Call once, first thing, before any thread starts.
void prefer_huge_pages();

// Faults in up to `bytes` of fresh heap on threads of its own (two where there are cores for them)
// while the caller waits on something else (a large folder being read, all of it in the kernel),
// until this ends; then gives the room back to the heap, where the allocations that follow find
// their pages ready. The system zeroes each fresh page at its first touch, about a millisecond for
// 2 MiB on a virtual machine. Only where prefer_huge_pages keeps freed memory; nothing without a
// thread.
class HeapWarming {
 public:
  // in_use: blocks the caller is about to fill meanwhile, faulted in first.
  explicit HeapWarming(size_t bytes, std::span<const std::span<char>> in_use = {});
  HeapWarming(const HeapWarming&) = delete;
  HeapWarming& operator=(const HeapWarming&) = delete;
  ~HeapWarming();

 private:
  void* block_ = nullptr;
  std::atomic<bool> stop_{false};
  std::vector<std::pair<uintptr_t, size_t>> pieces_;  // what to fault in, in order
  std::atomic<size_t> next_{0};                       // the next of them
  std::optional<std::thread> threads_[2];
};

}  // namespace vorl::platform
