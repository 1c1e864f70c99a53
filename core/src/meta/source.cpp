#include <algorithm>

#include "meta/readers.h"

namespace vorl::meta {

namespace {

// The room of the last head read on this thread: a run reads thousands of files one after the
// other, and a fresh buffer for each would cost an allocation and new pages every time.
thread_local std::string spare;

std::optional<Source> with_head(const fs::path& p, Result<platform::InFile> f) {
  if (!f) return std::nullopt;
  std::string head = std::move(spare);
  if (!platform::read_into(*f, 0, std::min<uint64_t>(f->size, Source::kHead), head)) {
    spare = std::move(head);
    return std::nullopt;
  }
  return Source{p, std::move(*f), std::move(head)};
}

}  // namespace

Source::~Source() {
  if (head.capacity() > spare.capacity()) spare = std::move(head);
}

std::optional<Source> open_source(const fs::path& p) { return with_head(p, platform::open_in(p)); }

std::optional<Source> open_source(const fs::path& p, platform::InFile file, uint64_t size) {
  file.size = size;
  return with_head(p, std::move(file));
}

std::optional<Source> open_source(const fs::path& p, platform::InFile file) {
  // A read shorter than the head is the whole file; only a file as long as the head or longer is
  // asked its size. A FIFO or socket fails the read, which never takes anything from it.
  std::string head = std::move(spare);
  file.size = Source::kHead;  // room to read into, until the size is known
  bool ok = platform::read_into(file, 0, Source::kHead, head, platform::Reads::Once).has_value();
  if (ok && head.size() == Source::kHead) {
    auto st = platform::status(file);
    ok = st && st->is_regular;
    if (ok) file.size = st->size;
  } else {
    file.size = head.size();
  }
  if (!ok) {
    spare = std::move(head);
    return std::nullopt;
  }
  return Source{p, std::move(file), std::move(head)};
}

std::optional<Source> open_source(const fs::path& p, uint64_t size) {
  return with_head(p, platform::open_in(p, size));
}

}  // namespace vorl::meta
