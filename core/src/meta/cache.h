// A file's metadata map: read once per path and modification time, kept for the life of the
// process and shared by every thread that expands a template.
#pragma once
#include <cstdint>
#include <filesystem>

#include "meta/value.h"
#include "platform/fs.h"

namespace vorl::meta {

// From the cache, or read now. Never fails: what cannot be read is absent.
MapPtr load(const std::filesystem::path& p);

// Builds a fresh map, bypassing the cache; the second form with the path's status already taken.
Map read(const std::filesystem::path& p);
Map read(const std::filesystem::path& p, const Result<platform::Status>& st);

// How many times read has run in this process (lets tests see that files are read once).
uint64_t read_count();

}  // namespace vorl::meta
