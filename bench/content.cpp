// Per-image costs of content description, with reading the same file as the floor: text
// recognition and labels of the receipt fixture, and of a photo when one is at hand
// (VORL_BENCH_PHOTO, or OpenCV's sample photos from the opencv-doc package).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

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

// Argument 0 is the receipt, 1 the photo.
BENCHMARK(ReadFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(RecogniseText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(Labels)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
