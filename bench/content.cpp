// Per-image costs of content description, with reading the same file as the floor: text
// recognition and labels of the receipt fixture, and of a photo when one is at hand
// (VORL_BENCH_PHOTO, or OpenCV's sample photos from the opencv-doc package); and what the words
// cost when a later run finds them in the cache instead.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "content/cache.h"
#include "content/image.h"
#include "content/ocr.h"
#include "platform/fs.h"

using namespace vorl;
namespace fs = std::filesystem;

namespace {

const fs::path receipt = fs::path(__FILE__).parent_path().parent_path() / "tests/fixtures/content/receipt.png";

fs::path photo() {
  if (const char* p = std::getenv("VORL_BENCH_PHOTO")) return p;
  return "/usr/share/doc/opencv-doc/examples/data/messi5.jpg";
}

const fs::path& image(int which) {
  static const fs::path paths[] = {receipt, photo()};
  return paths[which];
}

bool usable(benchmark::State& state, const fs::path& p) {
  if (fs::exists(p)) return true;
  state.SkipWithError(("missing " + p.string()).c_str());
  return false;
}

void ReadFloor(benchmark::State& state) {
  const fs::path& p = image(static_cast<int>(state.range(0)));
  if (!usable(state, p)) return;
  for (auto _ : state) benchmark::DoNotOptimize(platform::read_file(p));
}

void RecogniseText(benchmark::State& state) {
  const fs::path& p = image(static_cast<int>(state.range(0)));
  if (!usable(state, p)) return;
  for (auto _ : state) {
    auto gray = content::load_gray(p);
    benchmark::DoNotOptimize(gray ? content::recognise_text(*gray) : std::nullopt);
  }
}

void Labels(benchmark::State& state) {
  const fs::path& p = image(static_cast<int>(state.range(0)));
  if (!usable(state, p)) return;
  for (auto _ : state) benchmark::DoNotOptimize(content::image_labels(p));
}

// A cached file: its status and a lookup, against recognising it again.
void CacheHit(benchmark::State& state) {
  fs::path support = fs::temp_directory_path() / "vorl-bench-content-cache";
  content::use_support_dir(support);
  auto words = [] { return std::optional<std::string>("ACME MARKET Invoice 2291"); };
  content::remembered(receipt, content::Source::ImageText, words);
  for (auto _ : state) benchmark::DoNotOptimize(content::remembered(receipt, content::Source::ImageText, words));
  content::use_support_dir({});
  fs::remove_all(support);
}

// Writing a full cache at the end of a run (merged with the file already there).
void CacheSave(benchmark::State& state) {
  fs::path support = fs::temp_directory_path() / "vorl-bench-content-cache";
  std::vector<content::CacheEntry> entries(state.range(0));
  for (size_t i = 0; i < entries.size(); ++i) entries[i] = {1, i, 1, 0, content::Source::PdfText, 0, 0, std::string(300, 'w')};
  fs::create_directories(support / "cache");
  (void)platform::write_file_atomic(support / "cache/content", content::encode_cache(entries));
  for (auto _ : state) {
    content::use_support_dir(support);
    content::remembered(receipt, content::Source::ImageText, [] { return std::optional<std::string>("x"); });
    benchmark::DoNotOptimize(content::save_cache());
  }
  content::use_support_dir({});
  fs::remove_all(support);
}

// Argument 0 is the receipt, 1 the photo.
BENCHMARK(ReadFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(RecogniseText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(Labels)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(CacheHit)->Unit(benchmark::kMicrosecond);
BENCHMARK(CacheSave)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
