#include "platform/plugin.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>

#include <fmt/format.h>

#include "base/library.h"

namespace vorl::platform {

namespace {

// The folder of the library this code is in: plugins are installed beside it.
std::filesystem::path core_dir() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&core_dir), &info) == 0 || !info.dli_fname) return {};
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

// The plugin's table; nullptr when it cannot be loaded.
const uint32_t* open_plugin(const library::Wanted& lib, std::string_view name) {
  const auto dir = core_dir();
  if (dir.empty()) return library::refuse(lib, "the folder of libvorl_core.so is unknown"), nullptr;
  const auto file = dir / fmt::format("libvorl_{}.so", name);
  for (const auto& p : {dir, file})
    if (auto why = unsafe(p); !why.empty()) return library::refuse(lib, why), nullptr;
  const uint32_t* table = nullptr;
  auto found = library::load({.name = lib.name, .file = file.string()},
                             [&](library::Symbols& s) { return s.find(table, "vorl_plugin_table"); });
  return found ? table : nullptr;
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

const void* plugin_table(const char* plugin, uint32_t version) {
  static std::mutex mu;
  static std::map<std::string, const uint32_t*> tables;  // plugins stay loaded for the life of the process
  std::lock_guard lock(mu);
  auto [it, fresh] = tables.try_emplace(plugin, nullptr);
  if (fresh) {
    const library::Wanted lib{.name = fmt::format("plugin {}", plugin)};
    it->second = open_plugin(lib, plugin);
    if (it->second && *it->second != version)
      library::refuse(lib, fmt::format("it is of version {} where this vorl needs {}", *it->second, version));
  }
  return it->second && *it->second == version ? it->second : nullptr;
}

}  // namespace vorl::platform
