/*
 * Takes the home folder from HOME or, failing that, from the password database, and judges by
 * owner and mode bits whether others could change a path. Both may go through account(), the check
 * only when the user's own path is group-writable, so other checks need no database lookup.
 */
#include "platform/home.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/path.h"

namespace vorl::platform {

namespace {

// The password database's entry for the real user: its name and home folder.
struct Account {
  std::string name, home;
};

std::optional<Account> account() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it knows no limit, hence the 16384; each ERANGE then doubles the buffer,
  // to 32768 and so on.
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd pw, *found = nullptr;
  while (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == ERANGE) buf.resize(buf.size() * 2);
  if (!found) return std::nullopt;
  // Copied into strings because pw_name and pw_dir point into buf, which dies on return.
  return Account{found->pw_name ? found->pw_name : "", found->pw_dir ? found->pw_dir : ""};
}

bool private_group(gid_t gid) {
  auto me = account();
  if (!me) return false;
  long size = sysconf(_SC_GETGR_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  struct group gr, *found = nullptr;
  while (getgrgid_r(gid, &gr, buf.data(), buf.size(), &found) == ERANGE) buf.resize(buf.size() * 2);
  if (!found || !found->gr_name || me->name != found->gr_name) return false;
  // An empty member list passes, as does one naming just the user; a single other name refuses the
  // group.
  for (char** m = found->gr_mem; m && *m; ++m)
    if (me->name != *m) return false;
  return true;
}

}  // namespace

Result<std::filesystem::path> support_dir() {
  std::string home;
  if (const char* env = std::getenv("HOME"); env && env[0] == '/') {
    home = env;
  } else if (auto me = account(); me && me->home.starts_with('/')) {
    home = me->home;
  } else {
    return std::unexpected(make_error(
        "no home folder: HOME is not an absolute path and the password database names none, so history, "
        "presets and models are not used"));
  }
  return std::filesystem::path(home) / "Library/Application Support/Quorvane";
}

Result<void> check_private(const std::filesystem::path& p) {
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) return std::unexpected(os_error(errno));
  const uid_t me = geteuid();
  const bool owner_ok = st.st_uid == me || st.st_uid == 0;
  // For a non-root user, mode 0664 passes on their own file in their private group but fails on
  // one owned by root.
  const bool group_ok = !(st.st_mode & S_IWGRP) || (st.st_uid == me && private_group(st.st_gid));
  if (owner_ok && group_ok && !(st.st_mode & S_IWOTH)) return {};
  return std::unexpected(make_error(fmt::format(
      "{} can be changed by other users, so it is not trusted; make it yours alone (chown, chmod go-w)",
      paths::show(p))));
}

}  // namespace vorl::platform
