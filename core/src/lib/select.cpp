#include "lib/select.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <unordered_set>

#include "base/path.h"
#include "base/text.h"
#include "lib/beside.h"
#include "lib/plan.h"
#include "lib/spread.h"
#include "platform/fs.h"

namespace vorl {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The lower-case form of the character at i (advancing i), as UTF-8 bytes, whose byte order is
// code point order.
std::string_view lowered(std::string_view s, size_t& i, std::string& buf) {
  unsigned char b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    buf.assign(1, static_cast<char>(b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b));
    ++i;
    return buf;
  }
  size_t j = i + 1;
  while (j < s.size() && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80) ++j;
  std::u32string one = text::decode(s.substr(i, j - i));
  i = j;
  buf = one.empty() ? std::string() : text::lower_char(one[0]);
  return buf;
}

// std::stable_sort of positions in order, on all cores while oneTBB runs, else on two cores where
// the process has them and the list is long: each half is sorted on a core of its own, then the
// halves are merged, which keeps equal keys in their order just the same.
template <class T, class Less>
void stable_sort_spread(std::vector<T>& v, const Less& less) {
  constexpr size_t kSpreadAbove = 20'000;
  // With oneTBB running, on all cores: positions that compare equal stay in order of position.
  if (v.size() >= kSpreadFrom && spreading_ready())
    return sort_spread(v, [&](T x, T y) { return less(x, y) || (!less(y, x) && x < y); });
  if (v.size() < kSpreadAbove || platform::usable_cores() < 2) return std::stable_sort(v.begin(), v.end(), less);
  const auto middle = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
  run_beside([&] { std::stable_sort(v.begin(), middle, less); }, [&] { std::stable_sort(middle, v.end(), less); },
             Beside::Thread);
  std::inplace_merge(v.begin(), middle, v.end(), less);
}

// A batch of this many files is long enough to be spread over the cores, whatever its steps; so is
// a folder this large (about 40 bytes an entry on ext4: some 6,000 entries), told before it is
// read: oneTBB then starts while it is read, and its sort, keys, items and lines are spread.
constexpr size_t kLongBatch = 25'000;
constexpr uint64_t kLongBatchFolder = uint64_t{256} << 10;

void walk(const fs::path& folder, const ExpandOptions& opts, std::atomic<size_t>& progress,
          const std::atomic<bool>& cancel, std::vector<SplitPath>& out, Listings* listed) {
  if (cancel.load(std::memory_order_relaxed)) return;
  progress.store(out.size(), std::memory_order_relaxed);
  auto entries = platform::list_dir(folder);
  if (!entries) return;
  // Names in a folder are unique, so any sort gives the one byte order. The entries stay where they
  // are; their first 16 bytes sort beside a pointer to them, and only names that agree that far
  // are read.
  struct Keyed {
    uint64_t head, next;
    uint32_t entry;
  };
  auto bytes_at = [](std::string_view name, size_t at) {  // big-endian, so that numbers sort as bytes
    uint64_t v = 0;
    if constexpr (std::endian::native == std::endian::little) {
      if (name.size() >= at + 8) return std::memcpy(&v, name.data() + at, 8), std::byteswap(v);
    }
    for (size_t i = at; i < at + 8; ++i) v = v << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0);
    return v;
  };
  const size_t n = entries->size();
  // A large folder's entries are keyed, and then copied, in pieces on all cores while oneTBB runs.
  std::vector<Keyed> sorted(n);
  spread_items(n, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      const std::string_view name = entries->name(i);
      sorted[i] = {bytes_at(name, 0), bytes_at(name, 8), static_cast<uint32_t>(i)};
    }
  });
  sort_spread(sorted, [&](const Keyed& a, const Keyed& b) {
    if (a.head != b.head) return a.head < b.head;
    if (a.next != b.next) return a.next < b.next;
    return entries->name(a.entry) < entries->name(b.entry);
  });
  // The names in that order, kept for the process: the files' paths point into them, and so does
  // the folder's listing, since the preview looks files up in about the order they come here, and
  // the entries it reads one after the other then lie side by side.
  char* names = keep_room(entries->names.size());
  std::vector<uint32_t> starts(n + 1);
  std::vector<platform::EntryType> types(n);
  size_t size = 0;
  for (size_t k = 0; k < n; ++k) {
    starts[k] = static_cast<uint32_t>(size);
    size += entries->starts[sorted[k].entry + 1] - entries->starts[sorted[k].entry];
  }
  starts[n] = static_cast<uint32_t>(size);
  spread_items(n, [&](size_t begin, size_t end) {
    for (size_t k = begin; k < end; ++k) {
      const std::string_view name = entries->name(sorted[k].entry);
      std::memcpy(names + starts[k], name.data(), name.size());
      types[k] = entries->types[sorted[k].entry];
    }
  });
  *entries = {};  // their memory is free again before the files take theirs
  std::vector<Keyed>().swap(sorted);
  // Each file is its folder, interned once, and its name.
  const std::string& base = folder.native();
  const KeptFolder dir = intern_folder(!base.empty() && base.back() != '/' ? base + "/" : base);
  if (out.capacity() < out.size() + types.size()) out.reserve(std::max(out.size() + types.size(), 2 * out.capacity()));
  for (size_t k = 0; k < types.size(); ++k) {
    const std::string_view name(names + starts[k], starts[k + 1] - starts[k]);
    if (!opts.hidden && name[0] == '.') continue;
    // Not following links: a link to a folder is a file here, as the listing says.
    if (types[k] == platform::EntryType::Folder) {
      if (!opts.recursive) continue;
      fs::path p(*dir + std::string(name));
      if (opts.folders) out.push_back(SplitPath::of_kept(dir, name));
      walk(p, opts, progress, cancel, out, listed);
    } else if (!opts.folders) {
      out.push_back(SplitPath::of_kept(dir, name));
    }
  }
  if (listed) listed->try_emplace(dir, kept_listing({names, size}, std::move(starts), std::move(types)));
  if (out.size() >= kLongBatch) start_spreading();
}

}  // namespace

std::strong_ordering natural_cmp(std::string_view a, std::string_view b) {
  // Names sorted together share long beginnings ("IMG_00", "Holiday "), and equal bytes compare
  // equal. So the walk starts after the last ASCII character other than a digit before the first
  // byte that differs: such a character is always one whole unit of the walk in both names,
  // whereas a run of digits or a multi-byte character there may go on past the difference.
  size_t same = 0;
  for (const size_t n = std::min(a.size(), b.size()); same < n && a[same] == b[same];) ++same;
  while (same > 0 && (static_cast<unsigned char>(a[same - 1]) >= 0x80 || is_digit(a[same - 1]))) --same;
  size_t i = same, j = same;
  std::string la, lb;
  for (;;) {
    if (j >= b.size()) return i < a.size() ? std::strong_ordering::greater : std::strong_ordering::equal;
    if (i >= a.size()) return std::strong_ordering::less;
    if (is_digit(a[i]) && is_digit(b[j])) {
      size_t ei = i, ej = j;
      while (ei < a.size() && is_digit(a[ei])) ++ei;
      while (ej < b.size() && is_digit(b[ej])) ++ej;
      size_t si = i, sj = j;
      while (si < ei && a[si] == '0') ++si;
      while (sj < ej && b[sj] == '0') ++sj;
      if (ei - si != ej - sj) return ei - si < ej - sj ? std::strong_ordering::less : std::strong_ordering::greater;
      if (int c = a.substr(si, ei - si).compare(b.substr(sj, ej - sj)); c != 0)
        return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
      i = ei, j = ej;
      continue;
    }
    // Two ASCII characters compare as their lower-case bytes; only other text needs case mapping.
    const unsigned char ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[j]);
    if (ca < 0x80 && cb < 0x80) {
      const unsigned char la = ca >= 'A' && ca <= 'Z' ? ca - 'A' + 'a' : ca, lb = cb >= 'A' && cb <= 'Z' ? cb - 'A' + 'a' : cb;
      if (la != lb) return la < lb ? std::strong_ordering::less : std::strong_ordering::greater;
      ++i, ++j;
      continue;
    }
    std::string_view x = lowered(a, i, la), y = lowered(b, j, lb);
    if (int c = x.compare(y); c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
  }
}

size_t natural_key_size(std::string_view s, std::string& room) {
  size_t size = 0;
  for (size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) >= 0x80) {  // the lower-case forms tell: made in full
      room.clear();
      append_natural_key(s, room);
      return room.size();
    }
    if (!is_digit(s[i])) {
      size += 2, ++i;
      continue;
    }
    size_t end = i;
    while (end < s.size() && is_digit(s[end])) ++end;
    while (i < end && s[i] == '0') ++i;
    size += 5 + (end - i);
    i = end;
  }
  return size;
}

void append_natural_key(std::string_view s, std::string& out) {
  // Written in place: six bytes for each byte of the name is room enough (a digit alone takes six),
  // but for a character whose lower-case form is longer than it, which makes room for that form.
  const size_t start = out.size();
  out.resize(start + 6 * s.size());
  char* w = out.data() + start;
  std::string buf;  // lowered's room for a multi-byte character
  for (size_t i = 0; i < s.size();) {
    if (is_digit(s[i])) {
      // Where natural_cmp meets a digit against anything else, '0' orders as any digit does, as no
      // other character's lower-case bytes begin with one.
      size_t end = i;
      while (end < s.size() && is_digit(s[end])) ++end;
      while (i < end && s[i] == '0') ++i;
      const auto n = static_cast<uint32_t>(end - i);
      *w++ = '0';
      for (int shift = 24; shift >= 0; shift -= 8) *w++ = static_cast<char>(n >> shift);
      w = std::copy(s.data() + i, s.data() + end, w);
      i = end;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      *w++ = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c), ++i;
    } else {
      const size_t from = i;
      std::string_view low = lowered(s, i, buf);
      if (low.size() > i - from) {  // a form longer than the character: make room for it
        const size_t at = static_cast<size_t>(w - out.data());
        out.resize(out.size() + low.size());
        w = out.data() + at;
      }
      w = std::copy(low.begin(), low.end(), w);
    }
    *w++ = '\0';  // ends the character: one that is the start of another orders first
  }
  out.resize(static_cast<size_t>(w - out.data()));
}

std::vector<SplitPath> expand_with(const std::vector<fs::path>& given, const ExpandOptions& opts,
                                   std::atomic<size_t>& progress, const std::atomic<bool>& cancel,
                                   Listings* listed) {
  std::unordered_set<std::string> set;
  for (const auto& p : given) set.insert(paths::normal(p));
  std::vector<SplitPath> out;
  for (const auto& p : given) {
    bool inside = false;
    for (auto up = paths::parent(p); up && !inside; up = paths::parent(*up)) inside = set.count(paths::normal(*up)) > 0;
    if (inside) continue;
    if (auto st = platform::status(p); st && st->is_dir) {
      if (st->size >= kLongBatchFolder) start_spreading();
      if (opts.folders) {
        out.emplace_back(p);
        if (!opts.recursive) continue;
      }
      walk(p, opts, progress, cancel, out, listed);
    } else {
      out.emplace_back(p);
    }
  }
  progress.store(out.size(), std::memory_order_relaxed);
  return out;
}

std::vector<SplitPath> expand(const std::vector<fs::path>& given, const ExpandOptions& opts) {
  std::atomic<size_t> progress{0};
  std::atomic<bool> cancel{false};
  return expand_with(given, opts, progress, cancel);
}

void sort_files(std::vector<SplitPath>& files, SortBy key, bool descending) {
  if (key == SortBy::Added || key == SortBy::NewName || key == SortBy::Manual) return;
  const size_t n = files.size();
  std::vector<uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  // Every key is computed once per path, never inside a comparison: names by their natural keys,
  // side by side in one block, so that each comparison of a sort compares bytes. Each key's length
  // is found first (from the name alone where it is ASCII), so that the block is made once at its
  // size: a million names' keys take some 36 MB. A long list is cut into pieces, each made on a core
  // of its own.
  // The name as text; `made` holds it where it is not text as it stands.
  auto name_of = [&](size_t i, std::string& made) -> std::string_view {
    const SplitPath& f = files[i];
    if (f.named() && text::is_utf8(f.name())) return f.name();
    return made = f.named() ? text::lossy(f.name()) : paths::file_name_text(f.path());
  };
  std::vector<size_t> key_at;
  std::unique_ptr<char[]> keys;
  auto key_of = [&](size_t x) { return std::string_view(keys.get() + key_at[x], key_at[x + 1] - key_at[x]); };
  auto by_name = [&](size_t x, size_t y) { return key_of(x) < key_of(y); };
  if (key == SortBy::Name || key == SortBy::Path || key == SortBy::Kind) {
    key_at.assign(n + 1, 0);
    spread_items(n, [&](size_t begin, size_t end) {
      std::string made, room;
      for (size_t i = begin; i < end; ++i) key_at[i + 1] = natural_key_size(name_of(i, made), room);
    });
    for (size_t i = 0; i < n; ++i) key_at[i + 1] += key_at[i];
    keys = std::make_unique_for_overwrite<char[]>(key_at[n]);
    spread_items(n, [&](size_t begin, size_t end) {
      std::string made, key;
      for (size_t i = begin; i < end; ++i) {
        key.clear();
        append_natural_key(name_of(i, made), key);
        std::memcpy(keys.get() + key_at[i], key.data(), key.size());
      }
    });
  }
  // Names often come in order already (a folder's names are listed in byte order).
  auto in_order = [&] {
    std::atomic<bool> sorted = true;
    spread_items(n, [&](size_t begin, size_t end) {
      // Each piece takes the next one's first position too, so that every pair of neighbours is seen.
      const auto from = order.begin() + static_cast<std::ptrdiff_t>(begin);
      const auto to = order.begin() + static_cast<std::ptrdiff_t>(std::min(n, end + 1));
      if (!std::is_sorted(from, to, by_name)) sorted = false;
    });
    return sorted.load();
  };
  switch (key) {
    case SortBy::Name:
      if (in_order()) break;
      // While oneTBB runs, the bucket sort with each pair's keys compared once, equal keys kept in
      // order of position.
      if (n >= kSpreadFrom && spreading_ready())
        sort_spread(order, [&](uint32_t x, uint32_t y) {
          const int c = key_of(x).compare(key_of(y));
          return c < 0 || (c == 0 && x < y);
        });
      else
        stable_sort_spread(order, by_name);
      break;
    case SortBy::Path:
    case SortBy::Kind: {
      std::vector<std::string> first(n);
      for (size_t i = 0; i < n; ++i) {
        if (key == SortBy::Path) {
          auto up = paths::parent(files[i].path());
          first[i] = paths::lossy(up ? *up : files[i].path());
        } else {
          std::string made;
          first[i] = text::lower(paths::extension(name_of(i, made)).value_or(""));
        }
      }
      stable_sort_spread(order, [&](size_t x, size_t y) {
        auto c = key == SortBy::Path ? natural_cmp(first[x], first[y]) : first[x] <=> first[y];
        return c != 0 ? c < 0 : by_name(x, y);
      });
      break;
    }
    default: {
      // Size, Created, Modified: one status per path; what cannot be read sorts first.
      std::vector<std::optional<Instant>> when(n);
      std::vector<uint64_t> size(n);
      for (size_t i = 0; i < n; ++i) {
        auto st = platform::status(files[i].path());
        if (!st) continue;
        size[i] = st->size;
        when[i] = key == SortBy::Created ? st->created : std::optional<Instant>(st->modified);
      }
      stable_sort_spread(order, [&](size_t x, size_t y) {
        return key == SortBy::Size ? size[x] < size[y] : when[x] < when[y];
      });
    }
  }
  // files[k] becomes the file at order[k], in place, one cycle of the permutation at a time.
  for (size_t i = 0; i < n; ++i) {
    if (order[i] == i) continue;
    SplitPath first = std::move(files[i]);
    size_t j = i;
    for (size_t k = order[j]; k != i; j = k, k = order[j]) {
      files[j] = std::move(files[k]);
      order[j] = j;
    }
    files[j] = std::move(first);
    order[j] = j;
  }
  if (descending) std::reverse(files.begin(), files.end());
}

}  // namespace vorl
