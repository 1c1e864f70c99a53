// A file's metadata map: read once per path and modification time, kept for the life of the
// process and shared by every thread that expands a template.
#pragma once
#include <cstdint>
#include <filesystem>

#include "meta/read.h"
#include "meta/value.h"
#include "platform/fs.h"

namespace vorl::meta {

// From the cache, or read now. Never fails: what cannot be read is absent. A map read without a
// costly part is read again when that part is asked for.
MapPtr load(const std::filesystem::path& p, Costly costly = Costly::All);

}  // namespace vorl::meta
