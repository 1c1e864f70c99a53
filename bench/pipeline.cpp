// Per-call costs of the name pipeline: natural order sorting, new_name for the text steps, and what
// compiling a pattern once per run saves over compiling it for every file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "lib/pipeline.h"
#include "lib/select.h"

using namespace vorl;

namespace {

// The fixed seed gives each call with the same n the same list, so the two text-step benchmarks
// run over equal names. Names may repeat.
std::vector<std::string> names(size_t n) {
  std::mt19937 rng(42);
  const char* words[] = {"IMG_", "Holiday ", "report-", "Café ", "scan", "DSC_", "Track ", "notes"};
  std::vector<std::string> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i)
    out.push_back(std::string(words[rng() % 8]) + std::to_string(rng() % 100000) + (rng() % 2 ? ".jpg" : ".PDF"));
  return out;
}

void NaturalSort(benchmark::State& state) {
  const auto base = names(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    // Each round sorts a new copy, since sorting v again would time input already in order. The
    // copy is part of the measured time.
    auto v = base;
    std::stable_sort(v.begin(), v.end(), [](const std::string& a, const std::string& b) { return natural_cmp(a, b) < 0; });
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(NaturalSort)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

Pipeline text_steps() {
  // The J delimiter is needed because the regex ends in a bracket and a quote, which would close a
  // plain raw string. The doubled backslash is JSON's escape, so the pattern receives \d.
  auto p = parse_preset(R"J([
    {"type": "replace", "find": " ", "with": "_", "case_sensitive": true},
    {"type": "regex", "pattern": "^(IMG|DSC)_?(\\d+)", "with": "Photo ${2}"},
    {"type": "replace", "find": "cafe", "with": "Coffee", "case_sensitive": false, "ignore_accents": true},
    {"type": "translate", "table": "ä=ae,ö=oe,ü=ue"},
    {"type": "add", "text": "-x", "pos": {"FromEnd": 2}},
    {"type": "move", "start": 1, "len": 3, "pos": "Suffix", "copy": false}])J");
  return prepare(p->steps);
}

void NewNameTextSteps(benchmark::State& state) {
  const auto files = names(10'000);
  // Paths are built before the loop, so a round pays only for its Ctx and new_name. The index
  // wraps after 10,000 names.
  std::vector<std::filesystem::path> paths(files.begin(), files.end());
  Pipeline pipe = text_steps();
  size_t i = 0;
  for (auto _ : state) {
    Ctx ctx{paths[i++ % paths.size()]};
    benchmark::DoNotOptimize(new_name(pipe, ctx));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(NewNameTextSteps);

// The same steps prepared anew for every file, as a per-file compile would cost.
void NewNameCompilingEachTime(benchmark::State& state) {
  const auto files = names(10'000);
  std::vector<std::filesystem::path> paths(files.begin(), files.end());
  Pipeline once = text_steps();
  size_t i = 0;
  for (auto _ : state) {
    // Starting from steps already parsed keeps the JSON out of the timing, so the gap to
    // NewNameTextSteps is what preparing and discarding a Pipeline costs.
    Pipeline pipe = prepare(once.steps);
    Ctx ctx{paths[i++ % paths.size()]};
    benchmark::DoNotOptimize(new_name(pipe, ctx));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(NewNameCompilingEachTime);

}  // namespace

BENCHMARK_MAIN();
