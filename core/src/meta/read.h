// One file's metadata map built afresh from every reader that applies; the cache (meta/cache.h)
// keeps what this builds.
#pragma once
#include <cstdint>
#include <filesystem>

#include "meta/value.h"
#include "platform/fs.h"

namespace vorl::meta {

// Never fails: what cannot be read is absent. The second form takes the path's status already taken.
Map read(const std::filesystem::path& p);
Map read(const std::filesystem::path& p, const Result<platform::Status>& st);

// How many times read has run in this process (lets tests see that files are read once).
uint64_t read_count();

}  // namespace vorl::meta
