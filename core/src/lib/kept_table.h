// An append-only table that lives as long as the process, numbered from 0: entries never move once
// added, so that readers need no lock, and a number of 32 bits stands in for a pointer of 64 in what
// the program holds a million of. Adding is safe from several threads.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>

namespace vorl {

template <class T>
class KeptTable {
 public:
  uint32_t add(T value) {
    const uint32_t i = next_.fetch_add(1, std::memory_order_relaxed);
    T* chunk = chunks_[i >> kBits].load(std::memory_order_acquire);
    if (!chunk) chunk = make_chunk(i >> kBits);
    new (chunk + (i & kMask)) T(std::move(value));
    return i;
  }
  // Only for a number add gave: whoever passed it on made the entry visible to this thread.
  const T& operator[](uint32_t i) const { return chunks_[i >> kBits].load(std::memory_order_acquire)[i & kMask]; }

 private:
  // Chunks come from operator new, untouched until filled: a table of a few entries costs a page.
  static constexpr unsigned kBits = 16;
  static constexpr uint32_t kMask = (uint32_t{1} << kBits) - 1;
  T* make_chunk(uint32_t c) {
    std::lock_guard hold(lock_);
    T* chunk = chunks_[c].load(std::memory_order_acquire);
    if (!chunk) {
      chunk = static_cast<T*>(::operator new(sizeof(T) << kBits));
      chunks_[c].store(chunk, std::memory_order_release);
    }
    return chunk;
  }
  std::atomic<uint32_t> next_{0};
  std::mutex lock_;
  std::atomic<T*> chunks_[size_t{1} << (32 - kBits)] = {};
};

}  // namespace vorl
