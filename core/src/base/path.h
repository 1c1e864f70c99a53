// Paths as this system sees them: bytes kept exactly as given, compared by components
// (a//b equals a/b, interior "." ignored), and shown on a terminal with everything that could act
// on it or hide a difference escaped.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorl::paths {

namespace fs = std::filesystem;

std::vector<std::string> components(const fs::path& p);  // "/" is the first component of an absolute path
std::string normal(const fs::path& p);  // components joined by "/": a key for equality and hashing
std::string normal_text(std::string path);  // the same, without taking a path already normal apart
bool is_normal(std::string_view s);      // whether s is its own normal form
bool same(const fs::path& a, const fs::path& b);
size_t depth(const fs::path& p);  // number of components

// Text for people, from names that strangers may have chosen. Escaped: line feed, tab and carriage
// return as \n \t \r; other C0 controls and DEL as \x1b; each byte of an invalid UTF-8 sequence
// as \xff; C1 controls and the bidirectional overrides and isolates as \u009b, \u202e. A backslash
// is doubled, so every shown text reads back to exactly one byte string. Everything else as is.
std::string shown(std::string_view bytes);
std::string show(const fs::path& p);  // shown(p.native())
// The bytes a shown text stands for; nothing for an escape shown never writes.
std::optional<std::string> unshown(std::string_view text);
std::string lossy(const fs::path& p);  // the whole path as text, invalid UTF-8 as U+FFFD
// Last component when it is a normal one (not "..", "/", "." or empty); nothing otherwise.
std::optional<std::string> file_name(const fs::path& p);  // raw bytes
std::optional<std::string_view> last_name(std::string_view path);  // the same, of a path's text
std::string file_name_text(const fs::path& p);             // lossy text, empty when none
std::optional<fs::path> parent(const fs::path& p);         // "a" -> "", "/" and "" -> nothing
std::optional<std::string> parent_name_text(std::string_view path);  // file_name_text of the parent, if any
fs::path with_file_name(const fs::path& p, const std::string& name);
// dir, a "/" and name as bytes: unlike fs::path's "/", a name that starts with "/" stays inside dir.
fs::path join(const fs::path& dir, std::string_view name);
bool strictly_inside(const fs::path& p, const fs::path& folder);  // folder is a proper prefix

// Text after the last dot of a file name, when something stands before that dot.
std::optional<std::string> extension(std::string_view name);

// Case-folded key: lossy text with the full lower-case mapping.
std::string key(const fs::path& p);

}  // namespace vorl::paths
