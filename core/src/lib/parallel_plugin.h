// What libvorl_parallel.so (oneTBB) offers: work spread over the cores. A batch that is done within
// a few milliseconds never needs it, so it is loaded, with oneTBB, only when one outlasts that
// (lib/plan.cpp); without it the work runs on the calling thread.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vorl {

namespace parallel_plugin {
// Calls part(context, b, e) for pieces [b, e) that together make [begin, end), on all cores; returns
// when all are done.
using Part = void (*)(const void* context, size_t begin, size_t end);
void for_range(size_t begin, size_t end, Part part, const void* context);
// Starts oneTBB's threads, so that the next for_range finds them running.
void warm();
}  // namespace parallel_plugin

struct ParallelPlugin {
  static constexpr uint32_t kVersion = 2;  // raise it whenever a member is added, removed or changed
  uint32_t version;
  decltype(&parallel_plugin::for_range) for_range;
  decltype(&parallel_plugin::warm) warm;
};

// The core's side: body(b, e) for pieces [b, e) of [begin, end), on all cores, through the table.
template <class Body>
void for_range(const ParallelPlugin& plugin, size_t begin, size_t end, const Body& body) {
  plugin.for_range(
      begin, end, [](const void* b, size_t first, size_t last) { (*static_cast<const Body*>(b))(first, last); }, &body);
}

}  // namespace vorl
