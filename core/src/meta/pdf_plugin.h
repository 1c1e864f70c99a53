// What libvorl_pdf.so (Poppler) offers: the plugin defines these functions in meta/pdf.cpp and
// content/pdf_text.cpp and exports their table (meta/pdf_plugin.cpp); meta/plugins.cpp and
// content/plugins.cpp call them through it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "meta/readers.h"

namespace vorl::meta::pdf_plugin {
void pdf_info(const Source& s, Map& m);
}  // namespace vorl::meta::pdf_plugin

namespace vorl::content::pdf_plugin {
std::optional<std::string> pdf_text(const std::filesystem::path& p);
}  // namespace vorl::content::pdf_plugin

namespace vorl::meta {

struct PdfPlugin {
  static constexpr uint32_t kVersion = 1;  // raise it whenever a member is added, removed or changed
  uint32_t version;
  decltype(&pdf_plugin::pdf_info) pdf_info;
  decltype(&content::pdf_plugin::pdf_text) pdf_text;
};

}  // namespace vorl::meta
