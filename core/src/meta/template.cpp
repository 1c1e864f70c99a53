#include "meta/template.h"

namespace vorl::meta {

// Placeholders are not read yet: every template stands as written.
std::string expand(std::string_view tmpl, const std::filesystem::path&) { return std::string(tmpl); }

}  // namespace vorl::meta
