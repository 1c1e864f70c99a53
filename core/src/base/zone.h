// The offset from UTC of the process's time zone (TZ) at an instant, read from the zone's TZif
// file as the C library reads it, without the C library's lock: its conversions all take one
// lock, which threads converting dates for thousands of files queue on.
#pragma once
#include <cstdint>
#include <optional>

namespace vorl {

// Seconds east of UTC in force at `secs`; nothing where the C library may answer otherwise than
// the file's table of transitions (no file, leap seconds, after the last transition, where the
// zone's rule string takes over), and then the caller asks the C library.
std::optional<long> zone_offset(int64_t secs);

}  // namespace vorl
