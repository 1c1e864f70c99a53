// Text recognition with Tesseract: LSTM engine, English, one engine per thread; a skewed page is
// turned upright first.
#pragma once
#include <optional>
#include <string>

#include "content/image.h"

namespace vorl::content {

// The recognised lines in reading order joined by single spaces; nothing when no text is found
// or the engine cannot start (no language data).
std::optional<std::string> recognise_text(const Gray& image);

}  // namespace vorl::content
