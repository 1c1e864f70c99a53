// The oneTBB plugin: its functions and the table it exports (lib/parallel_plugin.h).
#include "lib/parallel_plugin.h"

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "platform/plugin.h"

namespace vorl::parallel_plugin {

void for_range(size_t begin, size_t end, Part part, const void* context) {
  tbb::parallel_for(tbb::blocked_range<size_t>(begin, end),
                    [&](const tbb::blocked_range<size_t>& r) { part(context, r.begin(), r.end()); });
}

void warm() {
  // Enough pieces for every thread to be asked for: the scheduler starts its workers when it first
  // has work for them.
  const int pieces = 4 * tbb::this_task_arena::max_concurrency();
  tbb::parallel_for(0, pieces, [](int) {});
}

}  // namespace vorl::parallel_plugin

using namespace vorl;

VORL_PLUGIN_EXPORT const ParallelPlugin vorl_plugin_table{
    .version = ParallelPlugin::kVersion, .for_range = &parallel_plugin::for_range, .warm = &parallel_plugin::warm};
