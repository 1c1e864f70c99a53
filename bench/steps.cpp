// Per-call costs of the text functions the steps rest on: numbering, case conversion and the date
// pattern language.
#include <benchmark/benchmark.h>

#include "base/datefmt.h"
#include "lib/step_run.h"

using namespace vorl;

namespace {

void FormatNum(benchmark::State& state) {
  const auto format = static_cast<NumFormat>(state.range(0));
  int64_t v = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(format_num(v, 4, format));
    v = v % 3999 + 1;
  }
}
BENCHMARK(FormatNum)->ArgName("format")->DenseRange(0, 3);  // Decimal, Letters, Roman, Hex

const char* const kNames[] = {"the lord of the rings - extended edition (2001)", "ÉTÉ À PARIS — Café Menü",
                              "IMG_4012"};

void ChangeCase(benchmark::State& state) {
  const auto mode = static_cast<Case>(state.range(0));
  const std::string name = kNames[state.range(1)];
  for (auto _ : state) benchmark::DoNotOptimize(change_case(name, mode));
}
// Lower, Upper, Title, Sentence, Ap over an ASCII, an accented and a short name.
BENCHMARK(ChangeCase)->ArgNames({"mode", "name"})->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1, 2}});

void FormatTime(benchmark::State& state) {
  const char* patterns[] = {"%Y-%m-%d", "%Y-%m-%d %H.%M.%S", "%Y%m%d-%H%M%S%.6f", "%+"};
  const char* pattern = patterns[state.range(0)];
  Instant t{1790510591, 48213000};
  for (auto _ : state) {
    benchmark::DoNotOptimize(format_time(t, pattern));
    t.secs += 37;
  }
}
BENCHMARK(FormatTime)->ArgName("pattern")->DenseRange(0, 3);

}  // namespace

BENCHMARK_MAIN();
