#include "lib/spread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace vorl;

// Every item of the range is handed out once, in runs that stay inside it, whatever the number of
// threads (one means this thread alone) and however the run size divides the range.
TEST(SpreadOnThreads, HandsOutEachItemOnce) {
  struct Case {
    size_t begin, end;
    unsigned threads;
    size_t run;
  };
  for (const Case c : {Case{0, 1000, 6, 32}, Case{17, 1000, 4, 7}, Case{5, 6, 6, 32}, Case{0, 100, 1, 32}, Case{3, 3, 4, 8}}) {
    std::vector<std::atomic<int>> seen(c.end);
    std::atomic<bool> outside{false};
    spread_on_threads(c.begin, c.end, c.threads, c.run, [&](size_t b, size_t e) {
      if (b < c.begin || e > c.end || b >= e || e - b > c.run) outside = true;
      for (size_t i = b; i < e; ++i) seen[i].fetch_add(1);
    });
    EXPECT_FALSE(outside) << c.begin << ".." << c.end;
    for (size_t i = 0; i < c.end; ++i) EXPECT_EQ(seen[i].load(), i >= c.begin ? 1 : 0) << i;
  }
}

// A body that throws on another thread must not end the process: the exception reaches the caller
// once every thread has stopped.
TEST(SpreadOnThreads, ThrowsOnTheCallingThreadOnceAllHaveStopped) {
  std::atomic<size_t> done{0};
  EXPECT_THROW(spread_on_threads(0, 100000, 6, 1,
                                 [&](size_t b, size_t) {
                                   if (b == 50) throw std::runtime_error("item 50");
                                   done.fetch_add(1);
                                 }),
               std::runtime_error);
  const size_t after = done.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(done.load(), after);  // nothing still running
}
