/*
 * Gathers engine failures from any thread in one locked map, keeping per engine a count and the
 * first error; asking for the report empties it, so later failures start a new count.
 */
#include "content/failures.h"

#include <map>
#include <mutex>

#include "base/path.h"

namespace vorl::content {

namespace {

struct Failure {
  size_t images = 0;
  std::string path, why;  // of the first; no path when the engine failed to start
};

struct Failures {
  std::mutex lock;
  // std::less<> lets find() take a string_view without building a string; the map's order also
  // makes the report's lines sorted by engine.
  std::map<std::string, Failure, std::less<>> by_engine;
};

Failures& recorded() {
  static Failures f;
  return f;
}

// OpenCV's messages end in a line break and may hold several lines.
std::string one_line(std::string_view why) {
  // Each break becomes a space and trailing spaces go: "a\nb\r\n" gives "a b".
  std::string out;
  for (char c : why) out += c == '\n' || c == '\r' ? ' ' : c;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

void engine_failed(std::string_view engine, const std::filesystem::path& p, std::string_view why) {
  Failures& f = recorded();
  std::lock_guard hold(f.lock);
  auto it = f.by_engine.find(engine);
  if (it == f.by_engine.end()) it = f.by_engine.emplace(std::string(engine), Failure{}).first;
  // A new entry starts at 0, so only the first failure fills in path and error; later ones just
  // raise the count.
  if (it->second.images++ == 0) it->second = {1, p.empty() ? "" : paths::show(p), one_line(why)};
}

std::vector<std::string> vision_plugin::failures() {
  Failures& f = recorded();
  std::lock_guard hold(f.lock);
  std::vector<std::string> out;
  for (const auto& [engine, failure] : f.by_engine) {
    std::string line = engine + " failed";
    if (failure.images > 1) line += " on " + std::to_string(failure.images) + " images, first " + failure.path;
    else if (!failure.path.empty()) line += " on " + failure.path;
    out.push_back(line + ": " + failure.why);
  }
  // Cleared under the same lock as the loop, so a failure recorded by another thread is neither
  // lost nor reported twice.
  f.by_engine.clear();
  return out;
}

}  // namespace vorl::content
