// Libraries opened the first time a run needs them rather than by the loader at start: most runs
// need none of them, and loading one costs more than everything else a small run does. ICU, PCRE2,
// libplist and the plugins all come in this way, and what could not be loaded is kept in one list
// for the front end to report.
#pragma once
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace vorl::library {

// A library, and what a run goes on without when it cannot be loaded.
struct Wanted {
  std::string name;          // as reported: "ICU", "plugin exif"
  std::string file;          // a soname, or a path
  std::string_view without;  // "Finder tags were not read"; empty when nothing needs saying
};

// The symbols of an open library; a library stays open for the life of the process.
class Symbols {
 public:
  explicit Symbols(void* handle) : handle_(handle) {}
  // Sets `slot` (a function or data pointer) to the symbol `name`; false when there is none.
  template <class Pointer>
  bool find(Pointer& slot, const char* name) {
    slot = reinterpret_cast<Pointer>(address(name));
    return slot != nullptr;
  }
  // Why the last find failed.
  const std::string& missing() const { return missing_; }

 private:
  void* address(const char* name);
  void* handle_;
  std::string missing_;
};

// The name a library exports for `f` once its header's renaming macros have been applied
// (u_charType is u_charType_72 to ICU's loader, pcre2_compile is pcre2_compile_8).
#define VORL_SYMBOL(f) VORL_SYMBOL_TEXT(f)
#define VORL_SYMBOL_TEXT(f) #f

// Records that `lib` cannot be used for the reason given, and returns the line that says so:
// "{name} not loaded: {why}; {without}".
std::string refuse(const Wanted& lib, std::string_view why);

// Opens `lib` (its symbols kept to itself) and hands its symbols to `bind`, which finds what the
// caller needs and returns whether all were there. The line of refuse() when the library or a
// symbol is missing. Load each library once (say from a function's static): each failure is
// recorded as often as it is loaded.
std::expected<Symbols, std::string> open(const Wanted& lib);
template <class Bind>
std::expected<void, std::string> load(const Wanted& lib, Bind&& bind) {
  auto symbols = open(lib);
  if (!symbols) return std::unexpected(std::move(symbols.error()));
  if (!bind(*symbols)) return std::unexpected(refuse(lib, symbols->missing()));
  return {};
}

// The lines of refuse() since the last call, in the order they were recorded. Safe from many
// threads.
std::vector<std::string> failures();

}  // namespace vorl::library
