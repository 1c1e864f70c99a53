/*
 * Builds the list of files in the order given: plain paths are copied, and the first "-" drains
 * standard input, whose bytes are split and inserted at that place.
 */
#include "file_list.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace vorl::cli {

std::vector<std::filesystem::path> split_file_list(std::string_view bytes) {
  // A single NUL makes newlines part of names: "a\nb", NUL, "c" is two paths.
  const char sep = bytes.find('\0') != std::string_view::npos ? '\0' : '\n';
  std::vector<std::filesystem::path> out;
  while (!bytes.empty()) {
    size_t end = bytes.find(sep);
    if (end == std::string_view::npos) end = bytes.size();
    if (end > 0) out.emplace_back(bytes.substr(0, end));
    // The last entry may lack a separator, and removing more than is left would be undefined.
    bytes.remove_prefix(std::min(end + 1, bytes.size()));
  }
  return out;
}

namespace {

std::string read_stdin() {
  std::string bytes;
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n > 0) bytes.append(buf, static_cast<size_t>(n));
    else if (n == 0 || errno != EINTR) break;
  }
  return bytes;
}

}  // namespace

std::vector<std::filesystem::path> with_stdin_files(const std::vector<std::filesystem::path>& given) {
  std::vector<std::filesystem::path> out;
  bool read = false;
  for (const auto& p : given) {
    if (p != "-") {
      out.push_back(p);
    } else if (!read) {
      // Set before reading, so a later "-" adds nothing.
      read = true;
      for (auto& q : split_file_list(read_stdin())) out.push_back(std::move(q));
    }
  }
  return out;
}

}  // namespace vorl::cli
