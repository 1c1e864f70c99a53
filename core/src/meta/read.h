// One file's metadata map built afresh from every reader that applies; the cache (meta/cache.h)
// keeps what this builds.
#pragma once
#include <cstdint>
#include <filesystem>

#include "meta/value.h"
#include "platform/fs.h"

namespace vorl::meta {

// Whether a map has the keys kept in extended attributes ("opened", "tags"): asking for them costs
// a system call for every file, even one without attributes.
enum class Attributes { Read, Skip };

// Never fails: what cannot be read is absent. The second form takes the path's status already taken.
Map read(const std::filesystem::path& p);
Map read(const std::filesystem::path& p, const Result<platform::Status>& st, Attributes attributes = Attributes::Read);

// How many times read has run in this process (lets tests see that files are read once).
uint64_t read_count();

}  // namespace vorl::meta
