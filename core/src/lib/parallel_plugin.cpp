// The oneTBB plugin: its one function and the table it exports (lib/parallel_plugin.h).
#include "lib/parallel_plugin.h"

#include <tbb/parallel_for.h>

#include "platform/plugin.h"

namespace vorl::parallel_plugin {

void for_range(size_t begin, size_t end, Part part, const void* context) {
  tbb::parallel_for(tbb::blocked_range<size_t>(begin, end),
                    [&](const tbb::blocked_range<size_t>& r) { part(context, r.begin(), r.end()); });
}

}  // namespace vorl::parallel_plugin

using namespace vorl;

VORL_PLUGIN_EXPORT const ParallelPlugin vorl_plugin_table{.version = ParallelPlugin::kVersion,
                                                          .for_range = &parallel_plugin::for_range};
