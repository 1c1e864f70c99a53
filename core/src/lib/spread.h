// Work spread over the cores by oneTBB (libvorl_parallel.so), loaded and started on a thread of its
// own at most once a run. Loading it and starting its threads takes a few milliseconds, so it is
// started as soon as a run knows it is long (a large folder, before it is read); work that comes
// before it is running, and all work on one core or without the plugin, runs on the calling thread.
#pragma once
#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "lib/parallel_plugin.h"

namespace vorl {

// Starts loading oneTBB on a thread of its own, for a batch known early to be long (a folder of tens
// of thousands of files, while it is still being read), so that it runs once the batch needs it.
// A batch that turns out short leaves it unused. Nothing on one core.
void start_spreading();
// Waits for that thread. A process must call it before it ends: oneTBB's own globals are torn down
// first at exit, and a thread still starting its workers then calls into freed objects.
void finish_spreading();
// The plugin once it is loaded and its threads are started; nothing before then (never waits).
const ParallelPlugin* spreading_ready();
// Whether loading was started and has not yet ended either way.
bool spreading_loading();

// Work on fewer items than this is not worth waking oneTBB's threads for, even while they run.
inline constexpr size_t kSpreadFrom = 4096;

// body(b, e) for pieces [b, e) of [0, n): on all cores when oneTBB is running, else here.
template <class Body>
void spread(size_t n, const Body& body) {
  if (n == 0) return;
  if (const ParallelPlugin* p = n > 1 ? spreading_ready() : nullptr) return for_range(*p, 0, n, body);
  body(size_t{0}, n);
}

// body(b, e) for runs of the items [0, n) that together make it: a long list in 64 pieces, spread
// as above, a short one at once here.
template <class Body>
void spread_items(size_t n, const Body& body) {
  const size_t pieces = n >= kSpreadFrom ? 64 : 1;
  spread(pieces, [&](size_t first, size_t last) { body(first * n / pieces, last * n / pieces); });
}

// body(b, e) for runs of `run` items that together make [begin, end), on `threads` threads (this one
// among them) started here and joined before it returns. For a batch of a few milliseconds, too short
// for oneTBB (loading it and starting its threads costs what spreading would save), long enough to
// pay for a thread's start (tens of microseconds). A thread that cannot be had leaves its share to
// the others; the first exception a body throws is thrown here once all have stopped.
template <class Body>
void spread_on_threads(size_t begin, size_t end, unsigned threads, size_t run, const Body& body) {
  std::atomic<size_t> next{begin};
  std::exception_ptr failed;
  std::atomic<bool> failing{false};
  auto take = [&] {
    try {
      for (size_t b; !failing.load(std::memory_order_relaxed) && (b = next.fetch_add(run)) < end;)
        body(b, std::min(b + run, end));
    } catch (...) {
      if (!failing.exchange(true)) failed = std::current_exception();
    }
  };
  std::vector<std::thread> helpers;
  helpers.reserve(threads > 0 ? threads - 1 : 0);
  for (unsigned t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(take);
    } catch (const std::system_error&) {
      break;
    }
  }
  take();
  for (std::thread& h : helpers) h.join();
  if (failed) std::rethrow_exception(failed);
}

// std::sort, spread over the cores for a long list while oneTBB runs: a sample of the list picks
// bounds that cut it into buckets of about equal size, each element is moved into its bucket, and
// the buckets are sorted side by side. Costs a second list of the same size while it runs.
template <class T, class Less>
void sort_spread(std::vector<T>& v, const Less& less) {
  constexpr size_t kBuckets = 64, kSample = 8, kPieces = 64;
  const ParallelPlugin* plugin = v.size() >= kSpreadFrom ? spreading_ready() : nullptr;
  if (!plugin) return std::sort(v.begin(), v.end(), less);
  const size_t n = v.size();
  std::vector<T> bounds;
  bounds.reserve(kBuckets * kSample);
  for (size_t k = 0; k < kBuckets * kSample; ++k) bounds.push_back(v[k * (n / (kBuckets * kSample))]);
  std::sort(bounds.begin(), bounds.end(), less);
  for (size_t b = 1; b < kBuckets; ++b) bounds[b - 1] = bounds[b * kSample];
  bounds.resize(kBuckets - 1);
  // Each piece of the list counts its elements per bucket, then moves them to where its share of
  // each bucket begins: pieces and buckets keep the list's order, so the moves are the same on any
  // number of cores.
  std::vector<uint8_t> bucket(n);
  std::vector<std::array<size_t, kBuckets>> at(kPieces);
  auto piece = [n](size_t k) { return k * n / kPieces; };
  for_range(*plugin, 0, kPieces, [&](size_t first, size_t last) {
    for (size_t k = first; k < last; ++k) {
      at[k].fill(0);
      for (size_t i = piece(k); i < piece(k + 1); ++i) {
        const auto b = static_cast<uint8_t>(std::upper_bound(bounds.begin(), bounds.end(), v[i], less) - bounds.begin());
        bucket[i] = b;
        ++at[k][b];
      }
    }
  });
  std::array<size_t, kBuckets + 1> starts{};
  for (size_t b = 0, sum = 0; b < kBuckets; ++b) {
    starts[b] = sum;
    for (size_t k = 0; k < kPieces; ++k) sum += std::exchange(at[k][b], sum);
  }
  starts[kBuckets] = n;
  std::vector<T> out(n);
  for_range(*plugin, 0, kPieces, [&](size_t first, size_t last) {
    for (size_t k = first; k < last; ++k)
      for (size_t i = piece(k); i < piece(k + 1); ++i) out[at[k][bucket[i]]++] = std::move(v[i]);
  });
  std::vector<uint8_t>().swap(bucket);
  v.swap(out);
  std::vector<T>().swap(out);
  for_range(*plugin, 0, kBuckets, [&](size_t first, size_t last) {
    for (size_t b = first; b < last; ++b)
      std::sort(v.begin() + static_cast<std::ptrdiff_t>(starts[b]), v.begin() + static_cast<std::ptrdiff_t>(starts[b + 1]), less);
  });
}

}  // namespace vorl
