#include "content/document.h"

#include "base/text.h"
#include "platform/fs.h"

namespace vorl::content {

std::optional<std::string> read(const std::filesystem::path& p) {
  // One read: a sample of the start is enough to name a file after its first line.
  auto bytes = platform::read_prefix(p, 4096);
  if (!bytes || bytes->find('\0') != std::string::npos) return std::nullopt;
  std::string text = text::lossy(*bytes);
  std::string_view rest = text;
  for (;;) {
    size_t nl = rest.find('\n');
    // Trimming white space also drops the carriage return of a CR LF ending.
    std::string_view line = text::trim(rest.substr(0, nl));
    if (!line.empty()) return std::string(line);
    if (nl == std::string_view::npos) return std::string();
    rest.remove_prefix(nl + 1);
  }
}

}  // namespace vorl::content
