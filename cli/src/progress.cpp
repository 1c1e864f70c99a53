/*
 * Draws a live count on standard error from a background thread while the caller works. The caller
 * names a phase and hands over an atomic counter, which the thread reads on each wake-up to
 * rewrite the line. mu_ guards the phase and the record of what is on screen; the counter itself
 * is read without ordering.
 */
#include "progress.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string_view>

#include <fmt/format.h>

namespace vorl::cli {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kQuiet = std::chrono::seconds(1);  // short runs show nothing
constexpr auto kTick = std::chrono::milliseconds(200);

void put(std::string_view s) {
  for (size_t done = 0; done < s.size();) {
    ssize_t n = ::write(STDERR_FILENO, s.data() + done, s.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

std::string grouped(size_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever a multiple of three digits remains: 1204 has three left at i = 1,
    // giving 1,204.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace

std::string progress_line(const char* what, size_t count, size_t total, double seconds) {
  std::string line = fmt::format("{} {}", what, grouped(count));
  if (total == 0) return line;
  line += "/" + grouped(total);
  // The rate so far; nothing until there is one worth trusting.
  if (count == 0 || count >= total || seconds < 0.5) return line;
  // 1,000 of 4,000 in 10 s leaves 3000 * 10 / 1000 = 30 s. The return above rules out division by
  // zero and unsigned wrap-around.
  double left = (total - count) * seconds / count;
  if (left < 60) return line + fmt::format(", about {} s left", static_cast<long>(std::ceil(left)));
  if (left < 3600) return line + fmt::format(", about {} min left", static_cast<long>(std::ceil(left / 60)));
  return line + fmt::format(", about {:.1f} h left", left / 3600);
}

bool dumb_terminal() {
  const char* term = std::getenv("TERM");
  return term && std::string_view(term) == "dumb";
}

Ticker::Ticker() : on_(::isatty(STDERR_FILENO) == 1 && !dumb_terminal()) {
  if (!on_) return;
  run_start_ = Clock::now();
  thread_ = std::thread([this] { loop(); });
}

Ticker::~Ticker() {
  if (!on_) return;
  clear();
  {
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

// The thread keeps reading count, so it must outlive the phase, until the next phase() or clear().
void Ticker::phase(const char* what, const std::atomic<size_t>* count, size_t total) {
  if (!on_) return;
  std::lock_guard lock(mu_);
  what_ = what;
  count_ = count;
  total_ = total;
  phase_start_ = Clock::now();
}

void Ticker::clear() {
  if (!on_) return;
  std::lock_guard lock(mu_);
  what_ = nullptr;
  if (shown_) put("\r\x1b[K");
  // Makes the next draw write even if its text equals last_.
  shown_ = false;
}

void Ticker::loop() {
  std::unique_lock lock(mu_);
  while (!stop_) {
    // Waiting releases mu_, which lets phase() and clear() in between draws.
    wake_.wait_for(lock, kTick);
    if (!stop_ && what_ && Clock::now() - run_start_ >= kQuiet) draw();
  }
}

void Ticker::draw() {
  double seconds = std::chrono::duration<double>(Clock::now() - phase_start_).count();
  std::string line = progress_line(what_, count_->load(std::memory_order_relaxed), total_, seconds);
  if (shown_ && line == last_) return;  // a slow terminal gets only changes
  // Erasing after the text removes the tail of a longer previous line.
  put("\r" + line + "\x1b[K");
  last_ = std::move(line);
  shown_ = true;
}

}  // namespace vorl::cli
