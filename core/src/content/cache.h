// Words found in files' content, kept in the support folder between runs, so that a preview and
// the --apply after it recognise each image once. An entry is keyed by the file's device, inode,
// size and modification time, by what was asked (page text, recognised text, labels) and by a
// fingerprint of what produced the words (the plugin's build, the models): a changed file or a
// new model is described afresh. Runs that share the file may lose each other's additions, but
// never read a torn or damaged file: such a file is ignored and written anew.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace vorl::content {

enum class Source : uint8_t { PdfText, ImageText, ImageLabels };

// The file holds at most this many bytes; the least recently used entries go first. Words
// longer than an entry may hold are not kept.
inline constexpr size_t cache_max_bytes = 8 << 20;
inline constexpr size_t cache_max_words_bytes = 64 << 10;

// Keeps the cache in SUPPORT/cache/content from now on and forgets what was loaded; until then
// (or with an empty or relative folder) nothing outlives the process. Loading waits for the first
// file that asks.
void use_support_dir(const std::filesystem::path& support);

// The words kept for the file at p, or else produce()'s, which are kept when the file stayed the
// same while they were produced. Safe to call from many threads; produce runs without the lock.
std::optional<std::string> remembered(const std::filesystem::path& p, Source s,
                                      const std::function<std::optional<std::string>()>& produce);

// Writes the entries this run added, merged with what other runs wrote meanwhile, within the
// bound. Does nothing when nothing was added.
Result<void> save_cache();

// The file's records, exposed for tests.
struct CacheEntry {
  uint64_t device = 0, inode = 0, size = 0;
  int64_t modified_ns = 0;
  Source source = Source::PdfText;
  uint64_t producer = 0;  // fingerprint of what produced the words
  int64_t used = 0;       // seconds since the epoch, when last produced or used
  std::optional<std::string> words;
};
std::string encode_cache(const std::vector<CacheEntry>& entries);
// Nothing when any byte of it is damaged.
std::optional<std::vector<CacheEntry>> decode_cache(std::string_view bytes);

}  // namespace vorl::content
