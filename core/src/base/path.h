// Paths as this system sees them: bytes kept exactly as given, compared by components
// (a//b equals a/b, interior "." ignored), shown with U+FFFD for bytes that are not UTF-8.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorl::paths {

namespace fs = std::filesystem;

std::vector<std::string> components(const fs::path& p);  // "/" is the first component of an absolute path
std::string normal(const fs::path& p);  // components joined by "/": a key for equality and hashing
bool same(const fs::path& a, const fs::path& b);
size_t depth(const fs::path& p);  // number of components

std::string show(const fs::path& p);  // lossy text of the whole path
// Last component when it is a normal one (not "..", "/", "." or empty); nothing otherwise.
std::optional<std::string> file_name(const fs::path& p);  // raw bytes
std::string file_name_text(const fs::path& p);             // lossy text, empty when none
std::optional<fs::path> parent(const fs::path& p);         // "a" -> "", "/" and "" -> nothing
fs::path with_file_name(const fs::path& p, const std::string& name);
bool strictly_inside(const fs::path& p, const fs::path& folder);  // folder is a proper prefix

// Text after the last dot of a file name, when something stands before that dot.
std::optional<std::string> extension(std::string_view name);

// Case-folded key: lossy text with the full lower-case mapping.
std::string key(const fs::path& p);

}  // namespace vorl::paths
