#include <algorithm>

#include "meta/readers.h"

namespace vorl::meta {

namespace {

// The room of the last head read on this thread: a run reads thousands of files one after the
// other, and a fresh buffer for each would cost an allocation and new pages every time.
thread_local std::string spare;

// The file's first n bytes, read into that room; nothing (the room kept) when the read fails.
std::optional<std::string> read_head(const platform::InFile& f, size_t n, platform::Reads reads) {
  std::string head = std::move(spare);
  if (platform::read_into(f, 0, n, head, reads)) return head;
  spare = std::move(head);
  return std::nullopt;
}

std::optional<Source> with_head(const std::string& p, Result<platform::InFile> f) {
  if (!f) return std::nullopt;
  auto head = read_head(*f, std::min<uint64_t>(f->size, Source::kHead), platform::Reads::ToTheEnd);
  if (!head) return std::nullopt;
  return Source{p, std::move(*f), std::move(*head)};
}

}  // namespace

Source::~Source() {
  if (head.capacity() > spare.capacity()) spare = std::move(head);
}

std::optional<std::string> Source::bytes(uint64_t at, uint64_t n) const {
  if (at <= head.size() && n <= head.size() - at) return head.substr(at, n);
  if (at > file.size || n > file.size - at) return std::nullopt;
  auto r = platform::read_at(file, at, n);
  if (!r || r->size() < n) return std::nullopt;
  return std::move(*r);
}

std::optional<Source> open_source(const fs::path& p) { return with_head(p.native(), platform::open_in(p)); }

std::optional<Source> open_source(const std::string& p, platform::InFile file, uint64_t size) {
  file.size = size;
  return with_head(p, std::move(file));
}

std::optional<Source> open_source(const std::string& p, platform::InFile file) {
  // A read shorter than the head is the whole file; only a file as long as the head or longer is
  // asked its size. A FIFO or socket fails the read, which never takes anything from it.
  file.size = Source::kHead;  // room to read into, until the size is known
  auto head = read_head(file, Source::kHead, platform::Reads::Once);
  if (!head) return std::nullopt;
  file.size = head->size();
  if (head->size() == Source::kHead) {
    auto st = platform::status(file);
    if (!st || !st->is_regular) {
      spare = std::move(*head);
      return std::nullopt;
    }
    file.size = st->size;
  }
  return Source{p, std::move(file), std::move(*head)};
}

std::optional<Source> open_source(const fs::path& p, uint64_t size) {
  return with_head(p.native(), platform::open_in(p, size));
}

}  // namespace vorl::meta
