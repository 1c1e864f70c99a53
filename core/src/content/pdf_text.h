// The text of a PDF's first page, through Poppler.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace vorl::content {

// Nothing when the file cannot be opened, is locked by a password or cannot be parsed; the
// text may be empty (a page that is only a scanned image).
std::optional<std::string> pdf_text(const std::filesystem::path& p);

}  // namespace vorl::content
