#include "lib/dates.h"
#include "meta/readers.h"

namespace vorl {

// The EXIF reader owns the parsing; the Date step and the planner reach it through here.
std::optional<Instant> date_taken(const std::filesystem::path& p) { return meta::date_taken(p); }

}  // namespace vorl
