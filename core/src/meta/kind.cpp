/*
 * Sorts a path into a broad kind by looking its extension up in a fixed table of lower-case
 * entries. kind settles folders and names without a usable extension first, then lower-cases the
 * extension and passes it to kind_of_extension, which scans the table. Code that already holds a
 * lowered extension can go straight to that scan. Both return string literals, so a result needs
 * no freeing and stays valid.
 */
#include "meta/kind.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/path.h"
#include "base/text.h"
#include "platform/fs.h"

namespace vorl::meta {

namespace {

struct Row {
  std::string_view ext;
  const char* kind;
};

// Every extension names at most one kind.
constexpr std::array kRows = {
    Row{"jpg", "image"},     Row{"png", "image"},     Row{"gif", "image"},     Row{"tif", "image"},
    Row{"bmp", "image"},     Row{"raw", "image"},     Row{"dng", "image"},     Row{"cr2", "image"},
    Row{"cr3", "image"},     Row{"nef", "image"},     Row{"arw", "image"},     Row{"orf", "image"},
    Row{"rw2", "image"},     Row{"raf", "image"},     Row{"svg", "image"},     Row{"jpeg", "image"},
    Row{"heic", "image"},    Row{"heif", "image"},    Row{"tiff", "image"},    Row{"webp", "image"},
    Row{"mov", "video"},     Row{"mp4", "video"},     Row{"m4v", "video"},     Row{"avi", "video"},
    Row{"mkv", "video"},     Row{"mts", "video"},     Row{"wmv", "video"},     Row{"3gp", "video"},
    Row{"m2ts", "video"},    Row{"webm", "video"},
    Row{"mp3", "audio"},     Row{"m4a", "audio"},     Row{"aac", "audio"},     Row{"wav", "audio"},
    Row{"aif", "audio"},     Row{"ogg", "audio"},     Row{"wma", "audio"},     Row{"flac", "audio"},
    Row{"aiff", "audio"},    Row{"opus", "audio"},    Row{"alac", "audio"},
    // Formats the audio tag reader also reads.
    Row{"oga", "audio"},     Row{"spx", "audio"},     Row{"wv", "audio"},      Row{"ape", "audio"},
    Row{"mpc", "audio"},
    Row{"pdf", "pdf"},
    Row{"md", "document"},   Row{"txt", "document"},  Row{"rtf", "document"},  Row{"doc", "document"},
    Row{"odt", "document"},  Row{"csv", "document"},  Row{"xls", "document"},  Row{"key", "document"},
    Row{"ppt", "document"},  Row{"xml", "document"},  Row{"docx", "document"}, Row{"xlsx", "document"},
    Row{"pptx", "document"}, Row{"json", "document"}, Row{"html", "document"}, Row{"pages", "document"},
    Row{"numbers", "document"},
    Row{"7z", "archive"},    Row{"gz", "archive"},    Row{"xz", "archive"},    Row{"zip", "archive"},
    Row{"rar", "archive"},   Row{"tar", "archive"},   Row{"bz2", "archive"},   Row{"dmg", "archive"},
    Row{"iso", "archive"},
};

// Worked out at compile time: 7, from "numbers". It sets both the length limits and the buffer
// size in kind, so a longer row adjusts them by itself.
constexpr size_t kLongest = [] {
  size_t n = 0;
  for (const Row& r : kRows) n = std::max(n, r.ext.size());
  return n;
}();

}  // namespace

// Matching is exact, so "JPG" gives "file" where "jpg" gives "image"; the caller must lower-case
// first.
const char* kind_of_extension(std::string_view lowered_ext) {
  for (const Row& r : kRows)  // asked for every file a template reads: the first letter sorts out most rows
    if (!lowered_ext.empty() && r.ext[0] == lowered_ext[0] && r.ext == lowered_ext) return r.kind;
  return "file";
}

const char* kind(const std::filesystem::path& p) {
  // Tested before the name, so a folder called "a.jpg" is still a folder.
  if (platform::is_dir(p)) return "folder";
  auto name = paths::file_name(p);
  if (!name) return "file";
  auto ext = paths::extension(*name);
  // A non-ASCII letter takes at most 4 bytes, so longer extensions cannot be listed.
  if (!ext || ext->empty() || ext->size() > 4 * kLongest) return "file";
  if (text::is_ascii(*ext)) {
    // Keeps the copy below inside buf. Lower-casing ASCII leaves the length as it is, so 8
    // characters or more can match no row.
    if (ext->size() > kLongest) return "file";
    char buf[kLongest];
    for (size_t i = 0; i < ext->size(); ++i) {
      char c = (*ext)[i];
      buf[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    // buf has no terminator, so the length goes along with it.
    return kind_of_extension({buf, ext->size()});
  }
  // Full lower-casing can turn a few non-ASCII letters into ASCII ones (the Kelvin sign becomes k).
  return kind_of_extension(text::lower(text::lossy(*ext)));
}

}  // namespace vorl::meta
