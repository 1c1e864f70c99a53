// Reversing the batch a journal records: files moved back, dates restored, journal deleted.
#pragma once
#include <filesystem>
#include <utility>
#include <vector>

#include "base/error.h"

namespace vorl {

Result<std::vector<std::pair<std::filesystem::path, std::filesystem::path>>> undo(
    const std::filesystem::path& journal);

}  // namespace vorl
