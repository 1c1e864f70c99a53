// Networks shared by the recognition threads (vision plugin only). A network may run on one thread
// at a time and holds its weights and its layers' buffers (tens of megabytes), so one per thread
// made memory grow with the core count. A pool keeps at most `limit` of them, built on first need;
// a thread that finds them all busy waits for one. Waiting costs little: a thread's other engines
// and the decoding of the next image go on meanwhile on the other threads.
#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vorl::content {

// At most this many of each network per process (the object detector: 70 MB each; a set of Haar
// cascades: 20 MB), and one of a classifier (ResNet-50: 230 MB, its weights held twice by
// OpenCV). With these a process stays near 600 MB on any number of cores.
inline constexpr size_t pooled_networks = 2;
inline constexpr size_t pooled_classifiers = 1;

template <class T>
struct Pool {
  std::mutex lock;
  std::condition_variable freed;
  std::string key;          // what the objects were made from; another key drops them
  uint64_t generation = 0;  // raised with each new key: objects of an older one are not kept
  std::vector<std::unique_ptr<T>> idle;
  size_t made = 0;          // of this generation, idle or in use
  bool unusable = false;    // make() gave nothing for this key
};

// Runs use(T&) on an idle object of the pool, on a new one from make() (a unique_ptr, empty when
// it cannot be made) while fewer than `limit` exist, or else on the next one freed. False when
// there is none to run on.
template <class T, class Make, class Use>
bool with_pooled(Pool<T>& pool, std::string_view key, size_t limit, Make make, Use use) {
  std::unique_ptr<T> obj;
  uint64_t generation;
  {
    std::unique_lock hold(pool.lock);
    if (pool.key != key) {
      pool.key = key;
      pool.idle.clear();
      pool.made = 0;
      pool.unusable = false;
      ++pool.generation;
    }
    pool.freed.wait(hold, [&] { return pool.unusable || !pool.idle.empty() || pool.made < limit; });
    if (pool.unusable) return false;
    if (!pool.idle.empty()) {
      obj = std::move(pool.idle.back());
      pool.idle.pop_back();
    } else {
      ++pool.made;  // made below, outside the lock: reading a network takes a while
    }
    generation = pool.generation;
  }
  if (!obj) obj = make();
  // Whatever happens in use(), the object goes back (or, when it could not be made, its place).
  struct Return {
    Pool<T>& pool;
    std::unique_ptr<T>& obj;
    uint64_t generation;
    ~Return() {
      std::lock_guard hold(pool.lock);
      if (generation == pool.generation) {
        if (obj)
          pool.idle.push_back(std::move(obj));
        else
          pool.unusable = true;
      }
      pool.freed.notify_all();
    }
  } back{pool, obj, generation};
  if (!obj) return false;
  use(*obj);
  return true;
}

}  // namespace vorl::content
