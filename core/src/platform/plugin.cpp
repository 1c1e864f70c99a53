#include "platform/plugin.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace vorl::platform {

namespace {

std::filesystem::path exe_dir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

void* open_plugin(const char* name) {
  const std::string file = std::string("libvorl_") + name + ".so";
  for (const std::filesystem::path& dir : plugin_dirs()) {
    if (void* h = ::dlopen((dir / file).c_str(), RTLD_NOW | RTLD_LOCAL)) return h;
  }
  return nullptr;
}

}  // namespace

std::vector<std::filesystem::path> plugin_dirs() {
  std::vector<std::filesystem::path> dirs;
  if (auto exe = exe_dir(); !exe.empty()) dirs.push_back(exe);
  dirs.push_back(VORL_PLUGIN_DIR);
  return dirs;
}

void* plugin_symbol(const char* plugin, const char* symbol) {
  static std::mutex mu;
  static std::map<std::string, void*> handles;  // plugins stay loaded for the life of the process
  void* handle;
  {
    std::lock_guard lock(mu);
    auto [it, fresh] = handles.try_emplace(plugin, nullptr);
    if (fresh) it->second = open_plugin(plugin);
    handle = it->second;
  }
  return handle ? ::dlsym(handle, symbol) : nullptr;
}

}  // namespace vorl::platform
