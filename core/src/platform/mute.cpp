/*
 * Counts live objects under one mutex: the first keeps a duplicate of descriptor 2 and points it
 * at /dev/null, the last puts the duplicate back.
 */
#include "platform/mute.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

namespace vorl::platform {

namespace {

std::mutex lock;
int holders = 0;
int saved = -1;  // the real standard error while muted

}  // namespace

MuteStderr::MuteStderr() {
  std::lock_guard hold(lock);
  if (holders++ > 0) return;
  std::fflush(stderr);
  int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return;
  saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved >= 0) ::dup2(null, STDERR_FILENO);
  ::close(null);
}

MuteStderr::~MuteStderr() {
  std::lock_guard hold(lock);
  // A negative saved means that muting never took effect, so nothing is restored.
  if (--holders > 0 || saved < 0) return;
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  saved = -1;
}

}  // namespace vorl::platform
