#include "content/describe.h"

namespace vorl::content {

std::optional<std::string> describe(const std::filesystem::path&, ContentMode, uint64_t) {
  return std::nullopt;
}

}  // namespace vorl::content
