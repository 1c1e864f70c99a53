// Optional checks on real files from elsewhere (skipped when the corpus is absent): every token
// over every file, hostile files, and files cut at every length for our own readers. Prints how
// often each token agrees with what established tools read (ORACLE.json).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <thread>
#include <vector>

#include "base/datefmt.h"
#include "base/text.h"
#include "meta/format.h"
#include "meta/kind.h"
#include "meta/read.h"
#include "meta/readers.h"
#include "meta/template.h"
#include "differential.h"
#include "testing.h"

namespace vorl::meta {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// VORL_CORPUS overrides the default directory. The path is not checked here, so each test looks
// for what it needs and skips without it: ORACLE.json for the comparison, the directory alone for
// the other two.
fs::path corpus() {
  const char* env = std::getenv("VORL_CORPUS");
  return env ? env : "/work/shared/corpus";
}

// Reads the number in front of a slash: "7/12" gives 7. The second trim is for forms like "1 / 2",
// where cutting at the slash leaves a space behind. The whole remainder must match the pattern, so
// "12a" gives nothing, although std::stod alone would take the 12 from it.
std::optional<double> leading(std::string s) {
  s = std::string(text::trim(s));
  s = std::string(text::trim(s.substr(0, s.find('/'))));
  static const std::regex number(R"([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)");
  if (!std::regex_match(s, number)) return std::nullopt;
  return std::stod(s);
}

// An entry without a type counts as numeric. Signed integers are left out on purpose: the readers
// take numbers such as the ISO from unsigned types and rationals.
bool numeric_type(const json& t) {
  if (!t.contains("type")) return true;
  std::string ty = t["type"];
  return ty == "int8u" || ty == "int16u" || ty == "int32u" || ty == "rational64u" || ty == "rational64s";
}

std::optional<std::string> num(std::string_view token, double v) { return format_value(token, "", Val{v}); }

// Gives the first 19 characters of a candidate that is a real date and time, else nothing. The
// pattern lets a tail such as "+02:00" through, and substr drops it again. Since the groups hold
// digits alone, the std::stoi calls cannot throw.
std::optional<std::string> exif_date(const json& c) {
  if (c.value("type", "string") != "string" || !c["value"].is_string()) return std::nullopt;
  std::string s = c["value"];
  static const std::regex dt(R"((\d{4}):(\d\d):(\d\d) (\d\d):(\d\d):(\d\d).*)");
  std::smatch m;
  if (!std::regex_match(s, m, dt)) return std::nullopt;
  int y = std::stoi(m[1]), mo = std::stoi(m[2]), d = std::stoi(m[3]), h = std::stoi(m[4]), mi = std::stoi(m[5]),
      se = std::stoi(m[6]);
  if (!valid_date(y, mo, d) || h > 23 || mi > 59 || se > 59) return std::nullopt;
  return s.substr(0, 19);
}

// What our rules make of the oracle's raw value, as "{token}" would show it; nothing when our
// rules say the token is absent.
std::optional<std::string> expected(const std::string& token, const json& t) {
  const json& v = t.contains("value") ? t["value"] : json();
  std::string rule = t.value("rule", "");
  if (token == "taken") {
    for (const auto& c : t["candidates"])
      if (auto s = exif_date(c)) return s;
    return std::nullopt;
  }
  if (v.is_null()) return std::nullopt;
  if (v.is_string() && v == "NaN") return num(token, NAN);
  if (v.is_string()) {
    std::string s = v;
    if (token == "track" || token == "disc" || token == "tracks" || token == "discs") {
      if (rule == "part after the slash") {
        auto slash = s.find('/');
        s = slash == std::string::npos ? "" : s.substr(slash + 1);
      }
      auto n = leading(s);
      return n ? num(token, *n) : std::nullopt;
    }
    if (token == "bpm") {
      auto n = leading(s);
      return n ? num(token, std::round(*n)) : std::nullopt;
    }
    if (token == "year") {
      auto n = s.size() >= 4 ? leading(s.substr(0, 4)) : std::nullopt;
      return n ? num(token, *n) : std::nullopt;
    }
    if (token == "recorded") {
      if (rule.starts_with("tag date")) {
        if (s.size() < 10) return std::nullopt;
        std::string d = s.substr(0, 10);
        std::replace(d.begin(), d.end(), '-', ':');
        return d + " 00:00:00";
      }
      return s.substr(0, 19);
    }
    if (t.value("type", "string") != "string") return std::nullopt;
    // Our rule: a line break or tab, with the blanks around it, is one space.
    if (s.find_first_of("\r\n\t\v\f") != std::string::npos) {
      std::string folded;
      for (char c : s) {
        const bool space = c == ' ' || std::strchr("\r\n\t\v\f", c);
        if (!space || folded.empty() || folded.back() != ' ') folded += space ? ' ' : c;
      }
      s = folded;
    }
    std::string trimmed(text::trim(text::lossy(s)));
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
  }
  if (!v.is_number()) return std::nullopt;
  double d = v.get<double>();
  if (!numeric_type(t)) return std::nullopt;
  if (token == "exposure") {
    if (d > 0 && d < 1) return "1\u2215" + shortest(std::round(1 / d));
    return shortest(d);
  }
  if (token == "flash") return (static_cast<uint32_t>(d) & 1) ? "flash" : "no flash";
  if (token == "orientation") {
    static const char* kTexts[] = {"row 0 at top and column 0 at left",     "row 0 at top and column 0 at right",
                                   "row 0 at bottom and column 0 at right", "row 0 at bottom and column 0 at left",
                                   "row 0 at left and column 0 at top",     "row 0 at right and column 0 at top",
                                   "row 0 at right and column 0 at bottom", "row 0 at left and column 0 at bottom"};
    int o = static_cast<int>(d);
    return o >= 1 && o <= 8 ? kTexts[o - 1] : "[reserved orientation " + std::to_string(o) + "]";
  }
  if (token == "colorspace") {
    int c = static_cast<int>(d);
    return c == 1 ? "sRGB" : c == 65535 ? "uncalibrated" : "[reserved color space " + std::to_string(c) + "]";
  }
  if (token == "lat" || token == "lon") {
    if (t.value("type", "rational64u") != "rational64u") return std::nullopt;
    std::string ref = t.value("ref", "");
    bool negative = !ref.empty() && (ref[0] == 'S' || ref[0] == 'W');
    return num(token, negative ? -std::fabs(d) : std::fabs(d));
  }
  if (token == "alt") {
    std::string ref = t.contains("ref") && t["ref"].is_string() ? t["ref"].get<std::string>() : "";
    return num(token, ref == "1" ? -std::fabs(d) : std::fabs(d));
  }
  return num(token, d);
}

// Rates and durations come from other tools' own computations: near enough counts.
bool near(const std::string& token, const Map& m, const json& t) {
  // True when our number lies close to the oracle's value or to one of its alternatives. A token
  // that we lack, or that is not a number on either side, is never near.
  const Val* v = m.find(token);
  if (!v || !std::holds_alternative<double>(v->v) || !t["value"].is_number()) return false;
  double ours = std::get<double>(v->v);
  std::vector<double> refs{t["value"].get<double>()};
  if (t.contains("alternatives"))
    for (auto& [k, a] : t["alternatives"].items())
      if (a.is_number()) refs.push_back(a.get<double>());
  for (double r : refs) {
    // The allowed gap grows with the reference but has a floor for small ones. A duration of 200 s
    // may differ by 2 s and one of 10 s by 0.5 s; a sample rate of 44100 may differ by 882.
    double tolerance = token == "duration" ? std::max(0.5, r * 0.01) : std::max(1.0, r * 0.02);
    if (std::fabs(ours - r) <= tolerance) return true;
  }
  return false;
}

// Absence is the empty string here, which cannot be mistaken for a text, as format_value gives no
// value for an empty one.
std::string actual(const Map& m, const std::string& token) {
  const Val* v = m.find(token);
  if (!v) return "";
  // Times in the oracle's form, with their colons.
  if (auto* t = std::get_if<Instant>(&v->v)) return format_time(*t, "%Y:%m:%d %H:%M:%S").value_or("");
  return format_value(token, "", *v).value_or("");
}

TEST(Corpus, AgreesWithEstablishedTools) {
  fs::path root = corpus();
  if (!fs::exists(root / "ORACLE.json")) GTEST_SKIP() << "no corpus at " << root;
  testing::ScopedTz utc("UTC");  // the oracle read times in UTC
  // The oracle was written by Python, which spells non-finite numbers as bare NaN and Infinity.
  std::string raw = testing::read_file(root / "ORACLE.json");
  raw = std::regex_replace(raw, std::regex(R"(: (-?Infinity|NaN)\b)"), ": \"$1\"");
  json oracle = json::parse(raw);
  struct Tally {
    int total = 0, agree = 0;
  };
  std::map<std::string, Tally> tally, by_format;
  const bool verbose = std::getenv("VORL_CORPUS_VERBOSE") != nullptr;
  for (auto& [rel, entry] : oracle["files"].items()) {
    if (entry.value("hostile", false)) continue;
    Map m = read(root / rel);
    Tally& format = by_format[entry["file_type"].is_string() ? entry["file_type"].get<std::string>() : "(unknown)"];
    for (auto& [token, t] : entry["tokens"].items()) {
      if (token == "page1_text") continue;
      auto want = expected(token, t);
      std::string got = actual(m, token);
      bool ok = (token == "duration" || token == "bitrate" || token == "samplerate" || token == "channels")
                    ? near(token, m, t)
                    : want ? got == *want : got.empty();
      Tally& k = tally[token];
      ++k.total;
      k.agree += ok;
      ++format.total;
      format.agree += ok;
      if (!ok && verbose)
        std::cout << rel << " " << token << ": ours " << (got.empty() ? "(absent)" : got) << ", oracle " << want.value_or("(absent)")
                  << " [" << t.value("value", json()).dump() << "]\n";
    }
  }
  int total = 0, agree = 0;
  std::cout << "token        files  agree\n";
  for (auto& [token, k] : tally) {
    std::printf("%-12s %5d  %5.2f%%\n", token.c_str(), k.total, 100.0 * k.agree / k.total);
    total += k.total;
    agree += k.agree;
  }
  std::printf("all          %5d  %5.2f%%  (%d differ)\n", total, 100.0 * agree / total, total - agree);
  std::cout << "\nformat         values  agree\n";
  for (auto& [format, k] : by_format)
    if (k.total > 0) std::printf("%-14s %6d  %5.1f%%\n", format.c_str(), k.total, 100.0 * k.agree / k.total);
}

// Every token with every kind of format over every file, hostile ones included: nothing may crash
// or take long.
TEST(Corpus, EveryTokenOverEveryFile) {
  fs::path root = corpus();
  if (!fs::exists(root)) GTEST_SKIP() << "no corpus at " << root;
  // One template holds each token eight times, once per format, so a single expand() per file
  // tries all the pairs, including those that make no sense together.
  std::string all;
  for (auto name : token_names())
    for (const char* f : {"", ":02", ":.2", ":%Y %H:%M", ":dms", ":s", ":b", ":%H"})
      all += "[{" + std::string(name) + f + "}|]";
  for (auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    // std::endl flushes, so after a crash the last line printed names the file that caused it.
    if (std::getenv("VORL_CORPUS_VERBOSE")) std::cout << e.path().string() << std::endl;
    auto start = std::chrono::steady_clock::now();
    (void)expand(all, e.path());
    (void)date_taken(e.path());
    auto secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The limit covers expand() and date_taken() together. EXPECT lets the loop go on, so one run
    // lists all slow files.
    EXPECT_LT(secs, 5.0) << e.path();
  }
}

// The photos of the corpus read on several threads at once give what each gives read alone
// (Exiv2 shares state between the files it reads: photos with XMP packets lost their metadata).
TEST(Corpus, PhotosReadOnSeveralThreadsAsAlone) {
  fs::path root = corpus();
  if (!fs::exists(root)) GTEST_SKIP() << "no corpus at " << root;
  std::vector<fs::path> photos;
  for (auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file() && std::strcmp(kind(e.path()), "image") == 0) photos.push_back(e.path());
  auto steady = [](const fs::path& p) {  // the map without the clock's and the last access's times
    Map m;
    for (const auto& [key, value] : read(p).items)
      if (key != "today" && key != "opened") m.set(key, value);
    return m;
  };
  std::vector<Map> alone;
  for (const auto& p : photos) alone.push_back(steady(p));
  constexpr size_t kThreads = 6;
  std::vector<std::vector<size_t>> wrong(kThreads);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (size_t round = 0; round < 3; ++round)
        for (size_t k = 0; k < photos.size(); ++k) {
          const size_t i = (k + t * photos.size() / kThreads) % photos.size();
          if (!testing::same_map(steady(photos[i]), alone[i], "alone")) wrong[t].push_back(i);
        }
    });
  for (auto& t : threads) t.join();
  for (const auto& w : wrong)
    for (size_t i : w) ADD_FAILURE() << photos[i] << " read otherwise beside other photos";
}

// Our own readers on every prefix of the files they understand; every reader on a few prefixes
// of every file.
TEST(Corpus, CutFilesNeverCrashOrHang) {
  fs::path root = corpus();
  if (!fs::exists(root)) GTEST_SKIP() << "no corpus at " << root;
  testing::TempDir dir;
  for (auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::string ext = text::lower(e.path().extension().string());
    bool boxes = ext == ".mp4" || ext == ".mov" || ext == ".m4a" || ext == ".m4v" || ext == ".3gp" || ext == ".heic";
    bool header = ext == ".jpg" || ext == ".png" || ext == ".gif";
    bool streams = ext == ".wav" || ext == ".aif" || ext == ".aiff" || ext == ".avi" || ext == ".mkv" ||
                   ext == ".webm" || ext == ".ogg" || ext == ".opus" || ext == ".ogv" || ext == ".mts" || ext == ".m2ts" || ext == ".flac" ||
                   ext == ".wmv" || ext == ".wma" || ext == ".asf";
    std::string bytes = testing::read_file(e.path());
    // In memory where possible: ext4 flushes a file truncated on every cut.
    fs::path cut = (fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : dir.path) /
                   ("vorl-cut-" + std::to_string(getpid()) + ext);
    testing::write_file(cut, bytes);
    // Every length for small files; for larger ones the first and last KiB and 256 lengths between.
    const size_t n = bytes.size(), edge = 1024, stride = std::max<size_t>(1, n / 256);
    for (size_t len = n; len-- > 0;) {
      const bool ours = boxes || header || streams;
      const bool sampled = len % std::max<size_t>(1, n / 16) == 0;
      if (!sampled && (!ours || (n > 8 * edge && len > edge && len < n - edge && len % stride != 0))) continue;
      ASSERT_EQ(truncate(cut.c_str(), static_cast<off_t>(len)), 0);
      Map m;
      auto src = open_source(cut);
      ASSERT_TRUE(src);
      if (boxes) mp4(*src, m), (void)heif_size(*src, m);
      if (header) png_size(*src, m);
      if (streams)
        (void)(riff(*src, m) || matroska(*src, m) || ogg(*src, m, AudioProperties::Read) || flac_info(*src, m) ||
               mpeg_ts(*src, m) || asf(*src, m));
      // The libraries' readers too, on a few cuts of every file.
      if (sampled) (void)read(cut);
    }
    fs::remove(cut);
  }
}

}  // namespace
}  // namespace vorl::meta
