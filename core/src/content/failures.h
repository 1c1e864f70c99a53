// Failures of the recognition engines (vision plugin only): an engine that throws on an image
// gives nothing for it, as a file it cannot read does, but the run says so afterwards, one line
// per engine with how many images it failed on and the first one's error.
#pragma once
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vorl::content {

// Records that `engine` failed on p (empty when it failed to start) with error `why`.
void engine_failed(std::string_view engine, const std::filesystem::path& p, std::string_view why);

// Runs f(); an exception it throws is recorded for `engine` and p, and makes the result false.
template <class F>
bool guarded(std::string_view engine, const std::filesystem::path& p, F&& f) {
  try {
    f();
    return true;
  } catch (const std::exception& e) {
    engine_failed(engine, p, e.what());
  } catch (...) {
    engine_failed(engine, p, "unknown error");
  }
  return false;
}

namespace vision_plugin {
// One line per engine that failed since the last call.
std::vector<std::string> failures();
}  // namespace vision_plugin

}  // namespace vorl::content
