#include "base/zone.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"

namespace vorl {

namespace {

// One TZ setting's transitions. A test may set TZ again (with tzset), so each is kept with the
// setting it was read for.
struct Zone {
  std::string tz;  // the value of TZ, when `set`
  bool set = false;
  bool usable = false;
  std::vector<int64_t> at;    // transition instants, ascending
  std::vector<long> offset;   // the offset from each transition on
  long before_first = 0;      // the offset before the first transition, or of a zone without any
  std::optional<long> after_last;  // from the last transition on, where the zone keeps one offset
};

// The file the C library reads for this setting of TZ; empty where it reads none.
std::string zone_file(const char* tz) {
  if (!tz) return "/etc/localtime";
  if (!*tz) tz = "Universal";
  if (*tz == ':') ++tz;
  if (!*tz) return {};
  if (*tz == '/') return tz;
  const char* dir = std::getenv("TZDIR");
  return std::string(dir && *dir ? dir : "/usr/share/zoneinfo") + "/" + tz;
}

std::string slurp(const std::string& path) {
  std::string out;
  const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char buf[16384];
  for (ssize_t n; out.size() < (1 << 20) && (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return out;
}

// The offset of a rule string that names one zone and no daylight saving time ("JST-9",
// "<+0330>-3:30"); nothing for any other.
std::optional<long> fixed_offset(std::string_view rule) {
  size_t i = 0;
  if (i < rule.size() && rule[i] == '<') {
    i = rule.find('>');
    if (i == std::string_view::npos) return std::nullopt;
    ++i;
  } else {
    while (i < rule.size() && std::isalpha(static_cast<unsigned char>(rule[i]))) ++i;
    if (i < 3) return std::nullopt;
  }
  long sign = -1;  // the rule counts hours west of UTC
  if (i < rule.size() && (rule[i] == '+' || rule[i] == '-')) sign = rule[i++] == '-' ? 1 : -1;
  long secs = 0;
  for (long unit : {3600L, 60L, 1L}) {
    size_t digits = 0;
    long v = 0;
    while (i < rule.size() && digits < 3 && std::isdigit(static_cast<unsigned char>(rule[i])))
      v = v * 10 + (rule[i++] - '0'), ++digits;
    if (digits == 0) return std::nullopt;
    secs += v * unit;
    if (i == rule.size()) return sign * secs;
    if (rule[i] != ':' || unit == 1) return std::nullopt;
    ++i;
  }
  return std::nullopt;
}

// The transitions of a TZif file, from its 64-bit part where it has one (as the C library reads
// it); false for anything else, or for a zone with leap seconds.
bool parse(const std::string& file, Zone& z) {
  size_t at = 0;
  auto header = [&](uint64_t (&n)[6]) {
    if (file.size() < at + 44 || file.compare(at, 4, "TZif") != 0) return false;
    for (size_t i = 0; i < 6; ++i) n[i] = be(file, at + 20 + 4 * i, 4);
    at += 44;
    return true;
  };
  uint64_t n[6];  // counts: UT/local indicators, standard/wall indicators, leaps, times, types, chars
  if (!header(n)) return false;
  size_t width = 4;
  if (file[4] != '\0') {
    at += n[3] * 4 + n[3] + n[4] * 6 + n[5] + n[2] * 8 + n[1] + n[0];
    if (!header(n)) return false;
    width = 8;
  }
  const uint64_t times = n[3], types = n[4];
  if (n[2] != 0 || types == 0 || types > 256 || times > 100000) return false;
  if (file.size() < at + times * (width + 1) + types * 6) return false;
  const size_t idx_at = at + times * width, type_at = idx_at + times;
  auto type_offset = [&](size_t t) { return static_cast<long>(static_cast<int32_t>(be(file, type_at + 6 * t, 4))); };
  auto dst = [&](size_t t) { return file[type_at + 6 * t + 4] != 0; };
  for (uint64_t i = 0; i < times; ++i) {
    const uint64_t raw = be(file, at + i * width, width);
    const int64_t t = width == 8 ? static_cast<int64_t>(raw) : static_cast<int32_t>(raw);
    const auto type = static_cast<unsigned char>(file[idx_at + i]);
    if (type >= types || (!z.at.empty() && t <= z.at.back())) return false;
    z.at.push_back(t);
    z.offset.push_back(type_offset(type));
  }
  // Before the first transition the C library takes the first standard-time type, else the first.
  size_t first = 0;
  while (first < types && dst(first)) ++first;
  z.before_first = type_offset(first == types ? 0 : first);
  if (width == 8) {
    const size_t end = type_at + types * 6 + n[5] + n[0] + n[1];
    const size_t stop = end < file.size() && file[end] == '\n' ? file.find('\n', end + 1) : std::string::npos;
    if (stop != std::string::npos) z.after_last = fixed_offset(std::string_view(file).substr(end + 1, stop - end - 1));
  }
  return true;
}

std::optional<long> offset_in(const Zone& z, int64_t secs) {
  if (z.at.empty() || secs < z.at.front()) return z.before_first;
  if (secs >= z.at.back()) return z.after_last;  // the rule string's, where it has one offset
  return z.offset[static_cast<size_t>(std::upper_bound(z.at.begin(), z.at.end(), secs) - z.at.begin()) - 1];
}

long library_offset(int64_t secs) {
  const time_t t = static_cast<time_t>(secs);
  tm b{};
  return localtime_r(&t, &b) ? b.tm_gmtoff : LONG_MIN;
}

// The table is used only if the C library agrees with it around a spread of its transitions and
// now: where they differ (a file it reads otherwise), every conversion goes to the library.
bool agrees(const Zone& z) {
  std::vector<int64_t> probes{std::time(nullptr)};
  if (!z.at.empty()) {
    const size_t step = std::max<size_t>(1, z.at.size() / 16);
    for (size_t i = 0; i < z.at.size(); i += step) probes.insert(probes.end(), {z.at[i] - 1, z.at[i]});
    probes.push_back(z.at.back() - 1);
    for (int64_t later : {int64_t{0}, int64_t{1}, int64_t{100'000'000}, int64_t{5'000'000'000}}) probes.push_back(z.at.back() + later);
  }
  for (int64_t p : probes) {
    if (p < -(int64_t{1} << 40)) continue;  // beyond the calendar: the library gives no time there
    auto mine = offset_in(z, p);
    if (mine && *mine != library_offset(p)) return false;
  }
  return true;
}

const Zone* read_zone(const char* tz) {
  auto* z = new Zone;
  z->set = tz != nullptr;
  if (tz) z->tz = tz;
  tzset();  // the library's own reading of the same setting, to compare with
  const std::string file = slurp(zone_file(tz));
  z->usable = !file.empty() && parse(file, *z) && agrees(*z);
  return z;
}

// Where TZ stood in the environment when it was last looked up: setting it anew replaces its
// entry or moves the list, and setting it where it was missing lengthens the list. Checking this
// costs a few loads where a look-up by name (getenv) reads the whole environment, for every date.
struct Mark {
  char** env = nullptr;
  size_t at = 0;                 // TZ's entry, or the end of the list where it has none
  const char* entry = nullptr;   // that entry; null for none
  bool operator==(const Mark&) const = default;
};

Mark mark() {
  Mark m{environ};
  for (; environ && environ[m.at]; ++m.at)
    if (std::strncmp(environ[m.at], "TZ=", 3) == 0) return m.entry = environ[m.at], m;
  return m;
}

bool still(const Mark& m) {
  if (environ != m.env) return false;
  if (!environ) return true;
  if (m.entry) return environ[m.at] == m.entry;
  return !environ[m.at] && (m.at == 0 || environ[m.at - 1]);
}

bool reads(const Zone& z, const char* tz) { return tz ? z.set && z.tz == tz : !z.set; }

// The zone of the current setting, and where that setting was found.
struct Current {
  const Zone* zone;
  Mark at;
};
std::atomic<const Current*> current{nullptr};
std::mutex reading;
std::vector<std::unique_ptr<const Zone>> zones;  // each setting read in this run, kept for its readers
std::vector<std::unique_ptr<const Current>> marks;

}  // namespace

std::optional<long> zone_offset(int64_t secs) {
  const Current* c = current.load(std::memory_order_acquire);
  if (!c || !still(c->at)) {
    std::lock_guard lock(reading);
    c = current.load(std::memory_order_relaxed);
    if (!c || !still(c->at)) {
      const Mark m = mark();
      const char* tz = m.entry ? m.entry + 3 : nullptr;
      const Zone* z = c && reads(*c->zone, tz) ? c->zone : zones.emplace_back(read_zone(tz)).get();
      c = marks.emplace_back(new Current{z, m}).get();
      current.store(c, std::memory_order_release);
    }
  }
  return c->zone->usable ? offset_in(*c->zone, secs) : std::nullopt;
}

}  // namespace vorl
