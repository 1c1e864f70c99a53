#include "platform/plugin.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <utility>

#include <fmt/format.h>

namespace vorl::platform {

namespace {

std::mutex mu;
std::map<std::string, void*> handles;  // plugins stay loaded for the life of the process
std::vector<std::string> failures;     // not yet reported

// The folder of the library this code is in: plugins are installed beside it.
std::filesystem::path core_dir() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&plugin_symbol), &info) == 0 || !info.dli_fname) return {};
  std::error_code ec;
  auto lib = std::filesystem::canonical(info.dli_fname, ec);
  return ec ? std::filesystem::path() : lib.parent_path();
}

// Code that someone else could have put there is not run: the path must belong to us or root and
// be writable by neither group nor others.
std::string unsafe(const std::filesystem::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return "";  // dlopen says why it is missing
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (st.st_uid != 0 && st.st_uid != ::geteuid()))
    return fmt::format("{} can be written by others", p.string());
  return "";
}

void* open_plugin(const std::string& name, std::string& why) {
  const auto dir = core_dir();
  if (dir.empty()) {
    why = "the folder of libvorl_core.so is unknown";
    return nullptr;
  }
  const auto file = dir / ("libvorl_" + name + ".so");
  for (const auto& p : {dir, file})
    if (why = unsafe(p); !why.empty()) return nullptr;
  void* h = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) why = ::dlerror();
  return h;
}

}  // namespace

std::filesystem::path plugin_file(const char* plugin) {
  const auto dir = core_dir();
  if (dir.empty()) return {};
  auto file = dir / (std::string("libvorl_") + plugin + ".so");
  return ::access(file.c_str(), F_OK) == 0 ? file : std::filesystem::path();
}

std::vector<std::filesystem::path> data_dirs() {
  std::vector<std::filesystem::path> dirs;
  if (auto dir = core_dir(); !dir.empty()) {
    // Installed: from lib/<multiarch>/vorl to share/vorl; in the build tree: from cli/ to share/vorl.
    for (const char* rel : {VORL_DATA_FROM_LIB, "../share/vorl"}) {
      auto p = (dir / rel).lexically_normal();
      if (std::find(dirs.begin(), dirs.end(), p) == dirs.end()) dirs.push_back(std::move(p));
    }
  }
  return dirs;
}

void* plugin_symbol(const char* plugin, const char* symbol) {
  void* handle;
  {
    std::lock_guard lock(mu);
    auto [it, fresh] = handles.try_emplace(plugin, nullptr);
    if (fresh) {
      std::string why;
      it->second = open_plugin(plugin, why);
      if (!it->second) failures.push_back(fmt::format("plugin {} not loaded: {}", plugin, why));
    }
    handle = it->second;
  }
  return handle ? ::dlsym(handle, symbol) : nullptr;
}

std::vector<std::string> plugin_failures() {
  std::lock_guard lock(mu);
  return std::exchange(failures, {});
}

}  // namespace vorl::platform
