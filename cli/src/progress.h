// A progress line on standard error for long runs: after about a second, one line updated in place
// ("files read 1,204/36,000, about 12 s left"), cleared before anything else is printed. Only when
// standard error is a terminal that takes escape sequences; otherwise the ticker does nothing at all.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace vorl::cli {

class Ticker {
 public:
  Ticker();  // on when standard error is a terminal
  ~Ticker();
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;

  // Counts `what` ("files read") from now on; total 0 when unknown.
  void phase(const char* what, const std::atomic<size_t>* count, size_t total);
  // Takes the line off the terminal and shows nothing until the next phase.
  void clear();

 private:
  void loop();
  void draw();  // with mu_ held

  bool on_ = false;
  std::mutex mu_;
  std::condition_variable wake_;
  bool stop_ = false, shown_ = false;
  const char* what_ = nullptr;
  const std::atomic<size_t>* count_ = nullptr;
  size_t total_ = 0;
  std::string last_;  // the line on the terminal
  std::chrono::steady_clock::time_point run_start_, phase_start_;
  std::thread thread_;
};

// Whether $TERM says the terminal takes no escape sequences ("dumb"): no colour, no line in place.
bool dumb_terminal();

// The line itself, for a count, a total (0: unknown) and the seconds this phase has taken.
std::string progress_line(const char* what, size_t count, size_t total, double seconds);

}  // namespace vorl::cli
