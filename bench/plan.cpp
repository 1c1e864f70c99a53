// The planner on one folder of 20,000 empty files: a whole preview (steps, folder listing, cross
// checks), and the listing's name lookups on their own, also in a listing far larger than the
// caches.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "lib/listing.h"
#include "lib/plan.h"
#include "lib/step.h"

using namespace vorl;
namespace fs = std::filesystem;

namespace {

struct Folder {
  fs::path dir;
  std::vector<SplitPath> files;
  explicit Folder(size_t n) {
    char tmpl[] = "/tmp/vorl-plan-bench.XXXXXX";
    dir = ::mkdtemp(tmpl);
    for (size_t i = 0; i < n; ++i) {
      files.emplace_back(dir / ("IMG_" + std::to_string(100000 + i) + ".JPG"));
      ::close(::open(files.back().text().c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    }
  }
  ~Folder() { fs::remove_all(dir); }
};

Folder& folder() {
  static Folder f(20'000);
  return f;
}

void Preview(benchmark::State& state) {
  auto steps = parse_preset(state.range(0) ? R"([{"type": "case", "mode": "Lower"}])"
                                           : R"([{"type": "add", "text": "x_", "pos": "Prefix"}])");
  Pipeline pipeline = prepare(steps->steps);
  const Folder& f = folder();
  for (auto _ : state) benchmark::DoNotOptimize(preview_to(f.files, pipeline, {}, std::nullopt));
  state.SetItemsProcessed(state.iterations() * f.files.size());
}
// 1: lower-case, every target another case of its source; 0: a prefix, every target asked about.
BENCHMARK(Preview)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void ListingFind(benchmark::State& state) {
  auto listing = list_folder(folder().dir, state.range(0) ? CaseRule::Fold : CaseRule::Exact);
  std::vector<std::string> names;
  for (const auto& f : folder().files) names.emplace_back(f.name());
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(find(*listing, names[i++ % names.size()]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ListingFind)->Arg(0)->Arg(1);

// A listing of 1,000,000 names, looked up in name order as a preview does: 0 one after the other,
// 1 with each slot asked for kFindAhead names ahead.
void ListingFindLarge(benchmark::State& state) {
  static const auto names = [] {
    std::vector<std::string> out;
    for (int i = 0; i < 1'000'000; ++i) out.push_back("IMG_" + std::to_string(1'000'000 + i) + ".JPG");
    return out;
  }();
  static const Listing listing = [] {
    platform::Entries e;
    for (const auto& n : names) {
      e.starts.push_back(static_cast<uint32_t>(e.names.size()));
      e.names += n;
      e.types.push_back(platform::EntryType::File);
    }
    e.starts.push_back(static_cast<uint32_t>(e.names.size()));
    return listing_of(std::move(e), CaseRule::Exact);
  }();
  const bool ahead = state.range(0) != 0;
  for (auto _ : state) {
    size_t found = 0;
    for (size_t i = 0; i < names.size(); ++i) {
      if (ahead && i + kFindAhead < names.size()) prefetch(listing, names[i + kFindAhead]);
      found += find(listing, names[i]).has_value();
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(ListingFindLarge)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
