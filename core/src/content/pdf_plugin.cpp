// The Poppler plugin: a PDF's document information and the text of its first page.
#include "content/pdf_text.h"
#include "meta/readers.h"
#include "platform/plugin.h"

using namespace vorl;

VORL_PLUGIN_EXPORT void vorl_pdf_info(const meta::Source& s, meta::Map& m) { meta::pdf_info(s, m); }
VORL_PLUGIN_EXPORT std::optional<std::string> vorl_pdf_text(const std::filesystem::path& p) {
  return content::pdf_text(p);
}
