#include "base/icu.h"

#include <dlfcn.h>

#include <atomic>
#include <cstddef>
#include <string>

namespace vorl::icu {

namespace {

// ICU's headers rename each function to carry the version (u_charType -> u_charType_72); spelling
// the name through the macro gives the symbol the library exports.
#define VORL_ICU_SYMBOL(f) VORL_ICU_QUOTE(f)
#define VORL_ICU_QUOTE(f) #f
#define VORL_ICU_LOAD(lib, member, f) (member = reinterpret_cast<decltype(member)>(::dlsym(lib, VORL_ICU_SYMBOL(f))))

std::atomic<const char*> g_failure{nullptr};

void* open(const char* stem) {
  const std::string soname = std::string(stem) + ".so." U_ICU_VERSION_SHORT;
  return ::dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// Keeps the loader's message, for failure(), when a library or one of its functions is missing.
std::nullptr_t failed() {
  static const std::string why = [] {
    const char* e = ::dlerror();
    return std::string(e ? e : "a function is missing");
  }();
  g_failure = why.c_str();
  return nullptr;
}

}  // namespace

const Common* common() {
  static const Common* loaded = []() -> const Common* {
    static Common c;
    void* lib = open("libicuuc");
    if (!lib) return failed();
    const bool all = VORL_ICU_LOAD(lib, c.from_utf8, u_strFromUTF8WithSub) && VORL_ICU_LOAD(lib, c.to_utf8, u_strToUTF8WithSub) &&
                     VORL_ICU_LOAD(lib, c.to_lower, u_strToLower) && VORL_ICU_LOAD(lib, c.to_upper, u_strToUpper) &&
                     VORL_ICU_LOAD(lib, c.nfc, unorm2_getNFCInstance) && VORL_ICU_LOAD(lib, c.nfd, unorm2_getNFDInstance) &&
                     VORL_ICU_LOAD(lib, c.normalize, unorm2_normalize) && VORL_ICU_LOAD(lib, c.char_type, u_charType) &&
                     VORL_ICU_LOAD(lib, c.has_property, u_hasBinaryProperty);
    return all ? &c : failed();
  }();
  return loaded;
}

const Transforms* transforms() {
  static const Transforms* loaded = []() -> const Transforms* {
    static Transforms t;
    if (!common()) return nullptr;
    void* lib = open("libicui18n");
    if (!lib) return failed();
    const bool all = VORL_ICU_LOAD(lib, t.open, utrans_openU) && VORL_ICU_LOAD(lib, t.run, utrans_transUChars) &&
                     VORL_ICU_LOAD(lib, t.close, utrans_close);
    return all ? &t : failed();
  }();
  return loaded;
}

const char* failure() { return g_failure.load(); }

}  // namespace vorl::icu
