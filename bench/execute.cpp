// Costs of carrying a batch out, in process, next to the least the system calls can cost: one rename
// per file, and the two-phase rename (temporary name, check, target). Quote the ratios, not the
// times. Also settle, which must stay linear on a batch that renames folders too.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/execute.h"
#include "lib/undo.h"

using namespace vorl;
namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 100'000;

struct Scratch {
  fs::path root;
  Scratch() {
    std::string t = (fs::temp_directory_path() / "vorl-bench-XXXXXX").string();
    root = mkdtemp(t.data());
  }
  ~Scratch() { fs::remove_all(root); }
};

std::string name(int i) { return "IMG_" + std::to_string(100000 + i) + ".JPG"; }

// Makes the files of a batch; called with the timer paused.
std::vector<fs::path> make_files(const fs::path& dir, int n) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::vector<fs::path> out;
  out.reserve(n);
  for (int i = 0; i < n; ++i) {
    out.push_back(dir / name(i));
    ::close(::open(out.back().c_str(), O_WRONLY | O_CREAT, 0644));
  }
  return out;
}

// Every file gets a prefix: no target is a source.
std::vector<Pair> prefixed(const std::vector<fs::path>& files) {
  std::vector<Pair> out;
  for (const auto& f : files) out.emplace_back(f, f.parent_path() / ("x_" + f.filename().string()));
  return out;
}

// Neighbours swap names: every target is a source.
std::vector<Pair> swapped(const std::vector<fs::path>& files) {
  std::vector<Pair> out;
  for (size_t i = 0; i + 1 < files.size(); i += 2) {
    out.emplace_back(files[i], files[i + 1]);
    out.emplace_back(files[i + 1], files[i]);
  }
  return out;
}

std::vector<Item> items_of(const std::vector<Pair>& pairs) {
  std::vector<Item> out;
  for (const auto& [from, to] : pairs) out.push_back({from, to, {}, {}});
  return out;
}

// Times act(state, pairs, scratch folder) on a fresh batch each round; making it is not timed.
template <class Make, class Act>
void timed(benchmark::State& state, Make make, Act act) {
  Scratch s;
  for (auto _ : state) {
    state.PauseTiming();
    auto pairs = make(make_files(s.root / "d", kFiles));
    fs::remove_all(s.root / "history");
    state.ResumeTiming();
    act(state, pairs, s.root);
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}

void FloorOneRename(benchmark::State& state) {
  timed(state, prefixed, [](auto&, const std::vector<Pair>& pairs, const fs::path&) {
    for (const auto& [from, to] : pairs) std::rename(from.text().c_str(), to.text().c_str());
  });
}

void FloorTwoPhase(benchmark::State& state) {
  timed(state, swapped, [](benchmark::State& st, const std::vector<Pair>& pairs, const fs::path&) {
    std::vector<fs::path> tmp;
    tmp.reserve(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
      tmp.push_back(pairs[i].first.path().parent_path() / (".t" + std::to_string(i)));
      std::rename(pairs[i].first.text().c_str(), tmp.back().c_str());
    }
    struct stat sb;
    for (size_t i = 0; i < pairs.size(); ++i) {
      const std::string to = pairs[i].second.text();
      if (::lstat(to.c_str(), &sb) == 0) st.SkipWithError("target taken");
      std::rename(tmp[i].c_str(), to.c_str());
    }
  });
}

void execute(benchmark::State& state, const std::vector<Pair>& pairs, const fs::path&) {
  if (!execute_opts(pairs, {})) state.SkipWithError("failed");
}
void ExecuteStraight(benchmark::State& state) { timed(state, prefixed, execute); }
void ExecuteSwaps(benchmark::State& state) { timed(state, swapped, execute); }

// The whole batch as the command line runs it: journal written (and made durable), renames, report.
void RenameWithJournal(benchmark::State& state) {
  timed(state, prefixed, [](benchmark::State& st, const std::vector<Pair>& pairs, const fs::path& root) {
    st.PauseTiming();
    auto items = items_of(pairs);
    st.ResumeTiming();
    if (!rename_with(items, root / "history", {})) st.SkipWithError("failed");
  });
}

void Undo(benchmark::State& state) {
  timed(state, prefixed, [](benchmark::State& st, const std::vector<Pair>& pairs, const fs::path& root) {
    st.PauseTiming();
    auto report = rename_with(items_of(pairs), root / "history", {});
    st.ResumeTiming();
    if (!report || !undo(*report->journal)) st.SkipWithError("failed");
  });
}

// 1,000 folders of 100 files: every file and every folder renamed.
void Settle(benchmark::State& state) {
  std::vector<Pair> pairs;
  for (int f = 0; f < 1000; ++f) {
    const fs::path folder = fs::path("Photos") / ("Trip " + std::to_string(f));
    for (int i = 0; i < 99; ++i) pairs.emplace_back(folder / name(i), folder / ("x_" + name(i)));
    pairs.emplace_back(folder, fs::path("Photos") / ("trip " + std::to_string(f)));
  }
  for (auto _ : state) benchmark::DoNotOptimize(settle(pairs));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pairs.size()));
}

}  // namespace

BENCHMARK(FloorOneRename)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(ExecuteStraight)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(RenameWithJournal)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(FloorTwoPhase)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(ExecuteSwaps)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(Undo)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(Settle)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
