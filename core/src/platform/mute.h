// Standard error is sent to /dev/null while at least one MuteStderr lives, in any thread. For
// codec libraries that print warnings about damaged files themselves, when their caller already
// handles the damage and must report nothing.
#pragma once

namespace vorl::platform {

struct MuteStderr {
  MuteStderr();
  ~MuteStderr();
  MuteStderr(const MuteStderr&) = delete;
  MuteStderr& operator=(const MuteStderr&) = delete;
};

}  // namespace vorl::platform
