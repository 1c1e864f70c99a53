#include <algorithm>

#include "meta/readers.h"

namespace vorl::meta {

namespace {

std::optional<Source> with_head(const fs::path& p, Result<platform::InFile> f) {
  if (!f) return std::nullopt;
  auto head = platform::read_at(*f, 0, std::min<uint64_t>(f->size, Source::kHead));
  if (!head) return std::nullopt;
  return Source{p, std::move(*f), std::move(*head)};
}

}  // namespace

std::optional<Source> open_source(const fs::path& p) { return with_head(p, platform::open_in(p)); }

std::optional<Source> open_source(const fs::path& p, uint64_t size) {
  return with_head(p, platform::open_in(p, size));
}

}  // namespace vorl::meta
