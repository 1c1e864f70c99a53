// The date readers that steps and planning call directly (the EXIF capture time is
// meta::date_taken). Each gives nothing when it cannot tell.
#pragma once
#include <filesystem>
#include <optional>

#include "base/time.h"

namespace vorl {

std::optional<Instant> date_added(const std::filesystem::path& p);   // never known on Linux
std::optional<Instant> last_opened(const std::filesystem::path& p);  // lastuseddate xattr, else access time

}  // namespace vorl
