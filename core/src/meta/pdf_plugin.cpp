// The Poppler plugin's one export: its table (meta/pdf_plugin.h).
#include "meta/pdf_plugin.h"
#include "platform/plugin.h"

using namespace vorl;

VORL_PLUGIN_EXPORT const meta::PdfPlugin vorl_plugin_table{.version = meta::PdfPlugin::kVersion,
                                                           .pdf_info = &meta::pdf_plugin::pdf_info,
                                                           .pdf_text = &content::pdf_plugin::pdf_text};
