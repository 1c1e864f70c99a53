// The heavy libraries (media readers, recognition) live in plugins that are loaded on first use, so
// a run that needs none of them starts as fast as a plain C program. A plugin NAME is the shared
// library libvorl_NAME.so beside the executable (or in the build's plugin folder).
#pragma once

namespace vorl::platform {

// The address of an exported symbol of a plugin; nullptr when the plugin or symbol is missing.
// Safe to call from many threads; each plugin is opened at most once.
void* plugin_symbol(const char* plugin, const char* symbol);

}  // namespace vorl::platform
