// Two pieces of work side by side: one on a thread of its own while the other runs on the calling
// thread, for work that waits (on the disk, on a library loading) beside work that does not, or
// for the two halves of one long job.
#pragma once
#include <optional>
#include <system_error>
#include <thread>

namespace vorl {

enum class Beside { InTurn, Thread };

// first() and second() in turn, or first() on a thread of its own while second() runs here (in
// turn still when no thread can be had). first() always ends before this returns.
template <class First, class Second>
void run_beside(const First& first, const Second& second, Beside how) {
  std::optional<std::thread> t;
  if (how == Beside::Thread) {
    try {
      t.emplace(first);
    } catch (const std::system_error&) {
    }
  }
  struct Joined {  // however second() leaves
    std::optional<std::thread>& t;
    ~Joined() {
      if (t) t->join();
    }
  } joined{t};
  if (!t) first();
  second();
}

}  // namespace vorl
