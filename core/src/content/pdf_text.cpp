#include "meta/pdf_plugin.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <memory>
#include <mutex>

#include "base/text.h"
#include "platform/fs.h"

namespace vorl::content {

namespace {

// Poppler reports every syntax problem of a broken file on standard error; a reader that
// gives nothing for such files has no use for them.
void ignore(const std::string&, void*) {}

}  // namespace

std::optional<std::string> pdf_plugin::pdf_text(const std::filesystem::path& p) {
  static std::once_flag quiet;
  std::call_once(quiet, [] { poppler::set_debug_error_function(ignore, nullptr); });
  auto st = platform::status(p);
  if (!st || !st->is_regular) return std::nullopt;
  try {
    std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(p.native()));
    if (!doc || doc->is_locked() || doc->pages() < 1) return std::nullopt;
    std::unique_ptr<poppler::page> page(doc->create_page(0));
    if (!page) return std::nullopt;
    poppler::byte_array utf8 = page->text().to_utf8();
    return text::lossy(std::string_view(utf8.data(), utf8.size()));
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace vorl::content
