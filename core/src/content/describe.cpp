/*
 * Finds a file's raw description in a map held by the process or, on a miss, picks a producer by
 * the file's kind and stores what it gives. The word limit is applied on each call, so requests
 * with different limits share one entry. Images and PDFs also pass through remembered(), so the
 * vision engines, and the count of their runs, are reached only when that has no words for the
 * file.
 */
#include "content/describe.h"

#include <atomic>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "base/text.h"
#include "content/cache.h"
#include "content/document.h"
#include "content/image.h"
#include "content/labels.h"
#include "content/models.h"
#include "content/ocr.h"
#include "content/pdf_text.h"
#include "meta/kind.h"

namespace vorl::content {

namespace {

namespace fs = std::filesystem;

// A lone counter that orders no other data, so relaxed access is enough.
std::atomic<uint64_t> runs{0};

// Keyed by the path's bytes exactly as given, so a//b and a/b are described separately.
struct Cache {
  std::mutex lock;
  // An empty optional is stored too, so a file that gave nothing is not tried again in this
  // process.
  std::unordered_map<std::string, std::optional<std::string>> entries[2];  // by mode
};

Cache& cache() {
  static Cache c;
  return c;
}

std::optional<std::string> vision(const fs::path& p, ContentMode mode) {
  // Counted before the image is loaded, so one that cannot be read counts as well.
  runs.fetch_add(1, std::memory_order_relaxed);
  if (mode == ContentMode::Labels) return join_labels(image_labels(p));
  auto gray = load_gray(p);
  if (!gray) return std::nullopt;
  return recognise_text(*gray);
}

// Recognition and page text are slow enough to keep between runs; a document's first line is not.
std::optional<std::string> raw_description(const fs::path& p, ContentMode mode) {
  std::string_view kind = meta::kind(p);
  if (kind == "image") {
    Source s = mode == ContentMode::Labels ? Source::ImageLabels : Source::ImageText;
    return remembered(p, s, [&] { return vision(p, mode); });
  }
  // Must follow the image branch: only images have labels, while the kinds below give text.
  if (mode == ContentMode::Labels) return std::nullopt;
  if (kind == "pdf") return remembered(p, Source::PdfText, [&] { return pdf_text(p); });
  if (kind == "document") return read(p);
  return std::nullopt;
}

bool separator(char32_t c) {
  switch (c) {
    case '/': case ':': case '\\': case '|': case '<': case '>': case '"': case '*': case '?':
      return true;
    default:
      return text::is_space(c);
  }
}

}  // namespace

std::optional<std::string> limit_words(std::string_view raw, uint64_t words) {
  uint64_t limit = words == 0 ? 1 : words;
  // Decoded to code points so that the tests below see whole characters, not single bytes of one.
  std::u32string chars = text::decode(text::lossy(raw));
  std::string out;
  uint64_t kept = 0;
  size_t i = 0;
  while (i < chars.size() && kept < limit) {
    while (i < chars.size() && separator(chars[i])) ++i;
    size_t end = i;
    while (end < chars.size() && !separator(chars[end])) ++end;
    // Only the ends are trimmed: "(don't)" becomes "don't", and "--" shrinks to nothing and does
    // not use up the limit.
    size_t a = i, b = end;
    while (a < b && !text::is_alnum(chars[a])) ++a;
    while (b > a && !text::is_alnum(chars[b - 1])) --b;
    if (a < b) {
      if (kept++ > 0) out += ' ';
      out += text::encode(std::u32string_view(chars).substr(a, b - a));
    }
    i = end;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

std::optional<std::string> describe(const fs::path& path, ContentMode mode, uint64_t words) {
  // Choosing the map needs no lock, as the array itself never changes; its contents are touched
  // only under the lock.
  auto& map = cache().entries[mode == ContentMode::Labels ? 1 : 0];
  // The outer optional tells whether the path was in the map, the inner one whether the file gave
  // any words.
  std::optional<std::optional<std::string>> found;
  {
    std::lock_guard hold(cache().lock);
    if (auto it = map.find(path.native()); it != map.end()) found = it->second;
  }
  if (!found) {
    // Described without the lock: recognition takes long, and other files must not wait on it.
    found = raw_description(path, mode);
    // Two threads that miss on the same path both describe it, and the later result replaces the
    // earlier.
    std::lock_guard hold(cache().lock);
    map.insert_or_assign(path.native(), *found);
  }
  if (!*found) return std::nullopt;
  return limit_words(**found, words);
}

std::vector<std::string> notices() {
  std::vector<std::string> out = model_notices();
  for (std::string& line : vision_failures()) out.push_back(std::move(line));
  return out;
}

uint64_t vision_runs() { return runs.load(std::memory_order_relaxed); }

}  // namespace vorl::content
