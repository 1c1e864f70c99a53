// The heavy libraries (media readers, recognition) live in plugins that are loaded on first use, so
// a run that needs none of them starts as fast as a plain C program. A plugin NAME is the shared
// library libvorl_NAME.so beside the executable (or in the build's plugin folder).
#pragma once
#include <filesystem>
#include <vector>

namespace vorl::platform {

// Where plugins are looked for, in order: the executable's folder, then the build's.
std::vector<std::filesystem::path> plugin_dirs();

// The address of an exported symbol of a plugin; nullptr when the plugin or symbol is missing.
// Safe to call from many threads; each plugin is opened at most once.
void* plugin_symbol(const char* plugin, const char* symbol);

// The exported function `symbol` of a plugin, typed; nullptr when it cannot be had.
template <class F>
F* plugin_function(const char* plugin, const char* symbol) {
  return reinterpret_cast<F*>(plugin_symbol(plugin, symbol));
}

// Marks the functions a plugin offers; everything else in a plugin stays private to it.
#define VORL_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

}  // namespace vorl::platform
