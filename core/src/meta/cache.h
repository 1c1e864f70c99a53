// A file's metadata map: read once per path and modification time, kept for the life of the
// process and shared by every thread that expands a template.
#pragma once
#include <cstdint>
#include <filesystem>

#include "meta/value.h"

namespace vorl::meta {

// From the cache, or read now. Never fails: what cannot be read is absent.
MapPtr load(const std::filesystem::path& p);

// Builds a fresh map, bypassing the cache.
Map read(const std::filesystem::path& p);

// How many times read has run in this process (lets tests see that files are read once).
uint64_t read_count();

}  // namespace vorl::meta
