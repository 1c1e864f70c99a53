// The steps that insert what the name does not hold: Number, Date, Parent and Content; and Times,
// which leaves the name alone.
#include <algorithm>
#include <array>

#include "base/datefmt.h"
#include "base/path.h"
#include "base/text.h"
#include "content/describe.h"
#include "lib/dates.h"
#include "lib/step_run.h"
#include "meta/readers.h"

namespace vorl {

namespace {

constexpr uint64_t kMaxPad = 65535;  // wider padding means nothing and would only cost memory

struct RomanDigit {
  int value;
  const char* letters;
};
// Ordered from largest to smallest with the subtractive pairs in between, so greedy subtraction
// gives the right numeral: 1994 becomes M, CM, XC, IV.
constexpr std::array<RomanDigit, 13> kRoman = {{{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"},
                                                {100, "C"},  {90, "XC"},  {50, "L"},  {40, "XL"},
                                                {10, "X"},   {9, "IX"},   {5, "V"},   {4, "IV"},
                                                {1, "I"}}};

// Digits of v in the base, most significant first, zero-padded to at least pad characters.
void put_digits(std::string& out, uint64_t v, unsigned base, uint64_t pad) {
  char buf[64];
  int n = 0;
  // The body runs at least once, so that zero is written as "0" and not as nothing.
  do {
    buf[n++] = "0123456789abcdef"[v % base];
    v /= base;
  } while (v);
  if (static_cast<uint64_t>(n) < pad) out.append(pad - n, '0');
  while (n) out.push_back(buf[--n]);
}

}  // namespace

// Letters and Roman ignore the padding; it applies to hex and decimal only.
std::string format_num(int64_t v, uint64_t pad, NumFormat format) {
  pad = std::min(pad, kMaxPad);
  std::string out;
  if (format == NumFormat::Letters && v >= 1) {
    uint64_t n = static_cast<uint64_t>(v);
    while (n) {
      // Letters have no zero digit, so one is taken off before each division: 26 gives "z", 27
      // gives "aa" and 28 gives "ab". The letters come out last first, hence the reversal.
      --n;
      out.push_back(static_cast<char>('a' + n % 26));
      n /= 26;
    }
    std::reverse(out.begin(), out.end());
    return out;
  }
  if (format == NumFormat::Roman && v >= 1 && v <= 3999) {
    int n = static_cast<int>(v);
    for (const auto& d : kRoman)
      for (; n >= d.value; n -= d.value) out += d.letters;
    return out;
  }
  if (format == NumFormat::Hex && v >= 0) {
    put_digits(out, static_cast<uint64_t>(v), 16, pad);
    return out;
  }
  // Decimal, and every number the other formats cannot write.
  if (v < 0) out.push_back('-');
  // Negating as unsigned also holds for the smallest int64_t, whose magnitude a signed value
  // cannot hold. The sign is not counted in the padding: -5 padded to 3 is "-005".
  put_digits(out, v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v), 10, pad);
  return out;
}

// Repeat is applied before restart, so one cycle spans repeat times restart indexes. With start
// 10, step 5, repeat 2 and restart 3, indexes 0 to 6 give 10, 10, 15, 15, 20, 20, 10. A repeat of
// 0 counts as 1, and a restart of 0 means no cycle.
void run(const step::Number& s, const Prepared&, Work& w) {
  uint64_t i = s.per_folder ? w.ctx.folder_index : w.ctx.index;
  i /= std::max<uint64_t>(s.repeat, 1);
  if (s.restart > 0) i %= s.restart;
  // Wraps around on overflow, as two's-complement arithmetic does.
  const auto v = static_cast<int64_t>(static_cast<uint64_t>(s.start) + static_cast<uint64_t>(s.step) * i);
  w.stem = insert(w.stem, format_num(v, s.pad, s.format), s.sep, s.pos);
}

void run(const step::Date& s, const Prepared&, Work& w) {
  const fs::path& path = w.ctx.path();
  // A file without the requested date falls back to its creation time, so these sources still
  // yield a date.
  auto or_created = [&](std::optional<Instant> t) { return t ? *t : w.ctx.times().created; };
  Instant t;
  switch (s.source) {
    case DateSource::Created: t = w.ctx.times().created; break;
    case DateSource::Modified: t = w.ctx.times().modified; break;
    case DateSource::Today: t = now(); break;
    case DateSource::Added: t = or_created(date_added(path)); break;
    case DateSource::Opened: t = or_created(last_opened(path)); break;
    case DateSource::Taken: t = or_created(meta::date_taken(path)); break;
  }
  auto written = format_time(t, s.format);
  // A format that cannot be written leaves the stem as it was.
  if (!written) return;
  w.stem = insert(w.stem, replace_colons(*written), s.sep, s.pos);
}

void run(const step::Parent& s, const Prepared&, Work& w) {
  std::optional<fs::path> folder = w.ctx.path();
  // Levels count upward from the file, and 0 counts as 1: for /a/b/c.txt, 1 gives "b" and 2 gives
  // "a". Running out of parents leaves the stem unchanged.
  for (uint64_t up = std::max<uint64_t>(s.levels, 1); up > 0 && folder; --up) folder = paths::parent(*folder);
  if (!folder) return;
  auto name = paths::file_name(*folder);
  if (!name) return;
  w.stem = insert(w.stem, text::lossy(*name), s.sep, s.pos);
}

void run(const step::Times&, const Prepared&, Work&) {}

void run(const step::Content& s, const Prepared&, Work& w) {
  auto d = content::describe(w.ctx.path(), s.mode, s.words);
  if (!d || d->empty()) return;
  // An empty stem becomes the description itself, with separator and position unused.
  if (w.stem.empty()) w.stem = std::move(*d);
  else w.stem = insert(w.stem, *d, s.sep, s.pos);
}

}  // namespace vorl
