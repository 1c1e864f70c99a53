#include <algorithm>

#include "meta/readers.h"

namespace vorl::meta {

std::optional<Source> open_source(const fs::path& p) {
  auto f = platform::open_in(p);
  if (!f) return std::nullopt;
  auto head = platform::read_at(*f, 0, std::min<uint64_t>(f->size, Source::kHead));
  if (!head) return std::nullopt;
  return Source{p, std::move(*f), std::move(*head)};
}

}  // namespace vorl::meta
