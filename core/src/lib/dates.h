// The date readers that steps and planning call directly, and the content sniffer of the
// Extension step. Each gives nothing when it cannot tell.
#pragma once
#include <filesystem>
#include <optional>

#include "base/time.h"

namespace vorl {

std::optional<Instant> date_added(const std::filesystem::path& p);   // never known on Linux
std::optional<Instant> last_opened(const std::filesystem::path& p);  // lastuseddate xattr, else access time
std::optional<Instant> date_taken(const std::filesystem::path& p);   // EXIF capture time

// Extension that the first 12 bytes call for ("jpg", "png", ...), or nullptr.
const char* sniff_ext(const std::filesystem::path& p);

}  // namespace vorl
