/*
 * Wraps dlopen and dlsym; a library that cannot be used becomes one line, returned to the caller
 * and also queued under the mutex until failures() takes it.
 */
#include "base/library.h"

#include <dlfcn.h>

#include <mutex>
#include <utility>

namespace vorl::library {

namespace {

std::mutex mu;
std::vector<std::string> unreported;

std::string loader_message(const char* fallback) {
  // Reading dlerror() also clears it, so it is called once and its text copied out.
  const char* e = ::dlerror();
  return e ? e : fallback;
}

}  // namespace

void* Symbols::address(const char* name) {
  ::dlerror();  // so that the message read below is this look-up's
  void* p = ::dlsym(handle_, name);
  if (!p) missing_ = loader_message("a symbol is missing");
  return p;
}

std::string refuse(const Wanted& lib, std::string_view why) {
  std::string line = lib.name + " not loaded: " + std::string(why);
  if (!lib.without.empty()) line.append("; ").append(lib.without);
  std::lock_guard lock(mu);
  unreported.push_back(line);
  return line;
}

std::expected<Symbols, std::string> open(const Wanted& lib) {
  // RTLD_NOW makes an unresolved function fail here, not at its first call.
  void* handle = ::dlopen(lib.file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return std::unexpected(refuse(lib, loader_message("it cannot be opened")));
  return Symbols(handle);
}

std::vector<std::string> failures() {
  std::lock_guard lock(mu);
  return std::exchange(unreported, {});
}

}  // namespace vorl::library
