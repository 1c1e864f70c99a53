// A file's metadata map: read once per path and modification time for all the templates that the
// steps of a batch expand for it in turn (each thread keeps the few maps it read last).
#pragma once
#include <cstdint>
#include <filesystem>

#include "meta/read.h"
#include "meta/tokens.h"
#include "meta/value.h"
#include "platform/fs.h"

namespace vorl::meta {

// What the caller knows of the file from its folder's listing.
enum class Listed { Unknown, RegularFile };

// From the cache, or read now. Never fails: what cannot be read is absent. A map read without a
// costly part is read again when that part is asked for.
// The path comes as text, which a path object would take apart for nothing. The map has values for
// at least `tokens`; one read for fewer is read again.
MapPtr load(const std::string& path, Costly costly = Costly::All, Listed listed = Listed::Unknown,
            Tokens tokens = kAllTokens);

}  // namespace vorl::meta
