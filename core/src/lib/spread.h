// Work spread over the cores by oneTBB (libvorl_parallel.so), loaded and started on a thread of its
// own at most once a run. Loading it and starting its threads takes a few milliseconds, so it is
// started as soon as a run knows it is long (a large folder, before it is read); work that comes
// before it is running, and all work on one core or without the plugin, runs on the calling thread.
#pragma once
#include <cstddef>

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

// body(b, e) for pieces [b, e) of [0, n): on all cores when oneTBB is running, else here.
template <class Body>
void spread(size_t n, const Body& body) {
  if (n == 0) return;
  if (const ParallelPlugin* p = n > 1 ? spreading_ready() : nullptr) return for_range(*p, 0, n, body);
  body(size_t{0}, n);
}

}  // namespace vorl
