/*
 * Loads the parallel plugin on a background thread and publishes it through one shared state.
 * start_spreading launches the loader once, which warms the plugin, stores its table and only then
 * sets ready. spreading_ready and spreading_loading just read those atomics and never block, while
 * finish_spreading joins the thread.
 */
#include "lib/spread.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/fs.h"
#include "platform/plugin.h"

namespace vorl {

namespace {

struct Spreading {
  std::once_flag once;
  std::optional<std::thread> loader;
  std::atomic<const ParallelPlugin*> plugin{nullptr};
  std::atomic<bool> started{false}, ready{false};
  ~Spreading() {
    if (loader && loader->joinable()) loader->join();
  }
};

Spreading& spreading() {
  static Spreading s;
  return s;
}

}  // namespace

void start_spreading() {
  if (platform::usable_cores() < 2) return;
  Spreading& s = spreading();
  std::call_once(s.once, [&s] {
    s.started = true;
    try {
      s.loader.emplace([&s] {
        if (auto* p = platform::plugin_table<ParallelPlugin>("parallel")) p->warm(), s.plugin = p;
        // Set even when no plugin was found: loading then counts as ended, and spreading_ready
        // goes on giving nullptr.
        s.ready = true;
      });
    } catch (const std::system_error&) {
      s.ready = true;  // no thread to be had: the work runs here
    }
  });
}

void finish_spreading() {
  Spreading& s = spreading();
  if (s.loader && s.loader->joinable()) s.loader->join();
}

const ParallelPlugin* spreading_ready() {
  const Spreading& s = spreading();
  return s.ready.load() ? s.plugin.load() : nullptr;
}

bool spreading_loading() {
  const Spreading& s = spreading();
  return s.started.load() && !s.ready.load();
}

}  // namespace vorl
