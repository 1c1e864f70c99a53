// The heavy libraries (media readers, recognition) live in plugins that are loaded on first use, so
// a run that needs none of them starts as fast as a plain C program. A plugin NAME is the shared
// library libvorl_NAME.so in the folder of the core library (the build's cli/ folder, or
// lib/<multiarch>/vorl/ when installed). A folder or file that others can write to is refused.
#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

namespace vorl::platform {

// Where vorl's own read-only data (the object detector's model) may lie, in order: share/vorl of
// the installed tree, then of the build tree; both found from the core library's folder.
std::vector<std::filesystem::path> data_dirs();

// The file a plugin is (or would be) loaded from, without loading it; empty when there is none.
// Caches of what a plugin produced use it to notice a new build.
std::filesystem::path plugin_file(const char* plugin);

// A plugin exports one thing: `vorl_plugin_table`, a struct of function pointers declared in a
// header that the plugin and the core both include. Every table starts with `uint32_t version`
// and says its current one in `Table::kVersion`. Nullptr when the plugin is missing or its table
// is of another version (a plugin left from an older build); base/library reports why. Safe to
// call from many threads; each plugin is opened at most once.
const void* plugin_table(const char* plugin, uint32_t version);
template <class Table>
const Table* plugin_table(const char* plugin) {
  return static_cast<const Table*>(plugin_table(plugin, Table::kVersion));
}

// Marks what a plugin offers; everything else in a plugin stays private to it.
#define VORL_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

}  // namespace vorl::platform
