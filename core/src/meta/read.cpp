#include "meta/read.h"

#include <atomic>
#include <cstring>

#include "base/path.h"
#include "base/text.h"
#include "meta/kind.h"
#include "meta/readers.h"
#include "platform/fs.h"

namespace vorl::meta {

namespace {

std::atomic<uint64_t> reads{0};

// One blank between every two words, empty ones too: a tag that is only a colour ("\n6") still
// takes its place.
std::string join(const std::vector<std::string>& words) {
  std::string out;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += ' ';
    out += words[i];
  }
  return out;
}

}  // namespace

uint64_t read_count() { return reads.load(); }

Costly costly_part(std::string_view token) {
  if (token == "tags") return Costly::Attributes;
  if (token == "opened") return Costly::Attributes | Costly::Status;  // the access time, where no attribute has it
  if (token == "size" || token == "created" || token == "modified") return Costly::Status;
  if (token == "duration" || token == "bitrate" || token == "samplerate" || token == "channels")
    return Costly::AudioProperties;
  return Costly::None;
}

Map read(const std::filesystem::path& p) { return read(p.native(), platform::status(p)); }

Map read(const std::string& p, const Result<platform::Status>& st, Costly costly, std::optional<Source> opened,
         Tokens tokens) {
  reads.fetch_add(1, std::memory_order_relaxed);
  Map m;
  m.items.reserve(16);  // room for the usual keys at once; the list would grow to as much anyway
  const bool dir = st && st->is_dir;

  auto raw = paths::last_name(p);
  std::optional<std::string> ext = !dir && raw ? paths::extension(*raw) : std::nullopt;
  if (tokens.any_of(token("name"))) {
    std::string_view name = raw ? *raw : std::string_view();
    if (ext) name.remove_suffix(ext->size() + 1);
    m.set("name", Val{text::lossy(name)});
  }
  std::string ext_text = ext ? text::lossy(*ext) : std::string();
  if (!dir && tokens.any_of(token("ext"))) m.set("ext", Val{ext_text});
  if (tokens.any_of(token("parent")))
    if (auto parent = paths::parent_name_text(p)) m.set("parent", Val{std::move(*parent)});
  // The same answer as meta::kind, without a second status query.
  const char* kind = dir ? "folder" : kind_of_extension(text::lower(ext_text));
  if (tokens.any_of(token("kind"))) m.set("kind", Val{std::string(kind)});
  if (tokens.any_of(token("today"))) m.set("today", Val{now()});

  if (st) {
    if (!dir) m.set("size", Val{static_cast<double>(st->size)});
    if (st->created) m.set("created", Val{*st->created});
    m.set("modified", Val{st->modified});
  }
  // Linux keeps no date added, so "added" never has a value.
  if (has(costly, Costly::Attributes)) {
    // Most files have no extended attributes: one question instead of three.
    const bool attrs = platform::has_xattrs(p);
    std::optional<Instant> accessed = st ? std::optional(st->accessed) : std::nullopt;
    if (auto t = attrs ? last_opened(p, accessed) : accessed) m.set("opened", Val{*t});
    if (auto tags = attrs ? finder_tags(p) : std::nullopt; tags && !tags->empty()) m.set("tags", Val{join(*tags)});
  }

  // Only regular files are read: opening a FIFO or a device could block for ever.
  if (dir || !(opened || (st && st->is_regular)) || !tokens.any_of(kFromContent)) return m;
  auto src = opened ? std::move(opened) : open_source(p, st->size);
  if (!src) return m;
  if (std::strcmp(kind, "pdf") == 0) {
    pdf_info(*src, m);
  } else if (std::strcmp(kind, "audio") == 0 || std::strcmp(kind, "video") == 0) {
    const auto properties = has(costly, Costly::AudioProperties) ? AudioProperties::Read : AudioProperties::Skip;
    mp4(*src, m);
    audio(*src, m, properties, tokens);
    // FLAC's, ASF's and a transport stream's give audio properties only, and may read beyond the head.
    (void)(riff(*src, m) || matroska(*src, m) || ogg(*src, m, properties) ||
           (properties == AudioProperties::Read && (flac_info(*src, m) || mpeg_ts(*src, m) || asf(*src, m))));
  } else {
    exif(*src, m, tokens);
    if (tokens.any_of(token("width") | token("height")) && !heif_size(*src, m) && !m.has("width")) png_size(*src, m);
  }
  return m;
}

}  // namespace vorl::meta
