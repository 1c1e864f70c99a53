// One file's metadata map built afresh from every reader that applies; the cache (meta/cache.h)
// keeps what this builds.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "meta/readers.h"
#include "meta/tokens.h"
#include "meta/value.h"
#include "platform/fs.h"

namespace vorl::meta {

// Keys that cost more than the rest, read only when a template uses them: those kept in extended
// attributes ("opened", "tags": a system call for every file, even one without attributes), and
// the audio properties ("duration", "bitrate", "samplerate", "channels": the tag reader walks the
// audio frames for them). A set of these, as bits.
// Status is the file's size and dates ("size", "created", "modified", and "opened" where no
// attribute holds it): a question a file that is read anyway need not be asked.
enum class Costly : unsigned { None = 0, Attributes = 1, AudioProperties = 2, Status = 4, All = 7 };
constexpr Costly operator|(Costly a, Costly b) { return Costly(unsigned(a) | unsigned(b)); }
constexpr bool has(Costly set, Costly part) { return (unsigned(set) & unsigned(part)) == unsigned(part); }
// The costly part a token needs, or None.
Costly costly_part(std::string_view token);

// Never fails: what cannot be read is absent. The second form takes the path's status already taken
// and, where the caller has it, the file already open with its head read (meta/readers.h). A file
// read without its status taken (`st` then holds an error) is a regular file: its size, dates and
// the like are then absent.
Map read(const std::filesystem::path& p);
// Values are worked out for `tokens` only, where that saves work.
Map read(const std::string& path, const Result<platform::Status>& st, Costly costly = Costly::All,
         std::optional<Source> opened = std::nullopt, Tokens tokens = kAllTokens);

// How many times read has run in this process (lets tests see that files are read once).
uint64_t read_count();

}  // namespace vorl::meta
