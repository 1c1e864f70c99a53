// Per-file cost of building a metadata map, by reader, on a benchmark corpus folder
// (../shared/bench/make-corpus.sh DIR photos N or audio N): VORL_META_DIR names the folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "meta/audio_plugin.h"
#include "meta/cache.h"
#include "meta/exif_plugin.h"
#include "meta/read.h"
#include "meta/readers.h"
#include "meta/template.h"
#include "platform/plugin.h"

using namespace vorl;
namespace fs = std::filesystem;

namespace {

const std::vector<fs::path>& files() {
  static std::vector<fs::path> out = [] {
    std::vector<fs::path> v;
    if (const char* dir = std::getenv("VORL_META_DIR"))
      for (auto& e : fs::directory_iterator(dir)) v.push_back(e.path());
    return v;
  }();
  return out;
}

template <class F>
void over_files(benchmark::State& state, F f) {
  const auto& all = files();
  if (all.empty()) {
    state.SkipWithError("set VORL_META_DIR to a corpus folder");
    return;
  }
  size_t i = 0;
  for (auto _ : state) {
    f(all[i]);
    i = (i + 1) % all.size();
  }
}

void Read(benchmark::State& s) { over_files(s, [](const fs::path& p) { benchmark::DoNotOptimize(meta::read(p)); }); }
// Without the costly parts, as a template that uses none of them reads a file.
void ReadPlain(benchmark::State& s) {
  over_files(s, [](const fs::path& p) { benchmark::DoNotOptimize(meta::read(p, platform::status(p), meta::Costly::None)); });
}
// One reader on a file opened for it.
template <void (*reader)(const meta::Source&, meta::Map&)>
void One(benchmark::State& s) {
  over_files(s, [](const fs::path& p) {
    meta::Map m;
    if (auto src = meta::open_source(p)) reader(*src, m);
  });
}

void exif_all(const meta::Source& s, meta::Map& m) { meta::exif(s, m); }
void audio_all(const meta::Source& s, meta::Map& m) { meta::audio(s, m); }
void audio_tags(const meta::Source& s, meta::Map& m) { meta::audio(s, m, meta::AudioProperties::Skip); }
void id3_tags(const meta::Source& s, meta::Map& m) { benchmark::DoNotOptimize(meta::id3_tags(s, m)); }

// TagLib itself, for files the small ID3v2 reader takes (meta::audio without properties) and for
// those it leaves to it.
void TagLib(benchmark::State& s) {
  static const auto* taglib = platform::plugin_table<meta::AudioPlugin>("audio");
  over_files(s, [](const fs::path& p) {
    meta::Map m;
    if (auto src = meta::open_source(p); src && taglib) taglib->audio(*src, m, meta::AudioProperties::Skip);
  });
}

// Exiv2 itself, for files the small JPEG reader takes (meta::exif) and for those it leaves to it.
void Exiv2(benchmark::State& s) {
  static const auto* exiv2 = platform::plugin_table<meta::ExifPlugin>("exif");
  over_files(s, [](const fs::path& p) {
    meta::Map m;
    if (auto src = meta::open_source(p); src && exiv2) exiv2->exif(*src, m);
  });
}

// What a preview pays per listed file for a template of plain tokens, and the least it could:
// open, read the head, close. Opened by their paths, or beside each other as a preview opens them.
template <bool nearby>
void LoadListed(benchmark::State& s) {
  std::optional<platform::NearbyOpens> scope;
  if (nearby) scope.emplace();
  over_files(s, [](const fs::path& p) { benchmark::DoNotOptimize(meta::load(p, meta::Costly::None, meta::Listed::RegularFile)); });
}
template <bool nearby>
void OpenReadClose(benchmark::State& s) {
  std::optional<platform::NearbyOpens> scope;
  if (nearby) scope.emplace();
  over_files(s, [](const fs::path& p) {
    static std::string room;
    if (auto f = platform::open_listed(p)) {
      f->size = meta::Source::kHead;
      benchmark::DoNotOptimize(platform::read_into(*f, 0, meta::Source::kHead, room, platform::Reads::Once));
    }
  });
}

void FinderAttributes(benchmark::State& s) {
  over_files(s, [](const fs::path& p) {
    benchmark::DoNotOptimize(meta::finder_tags(p));
    benchmark::DoNotOptimize(meta::last_opened(p, std::nullopt));
  });
}
// A cached expansion: the cost every further step pays for the same file.
void ExpandCached(benchmark::State& s) {
  over_files(s, [](const fs::path& p) { benchmark::DoNotOptimize(meta::expand("[{artist} - ]{title} {taken:%Y}", p)); });
}

// A whole map built from heads read into memory beforehand: what a listed file costs beyond the
// system calls that open, read and close it.
void ReadInMemory(benchmark::State& state) {
  static const std::vector<std::pair<fs::path, std::string>> heads = [] {
    std::vector<std::pair<fs::path, std::string>> v;
    for (const auto& p : files())
      if (auto s = meta::open_source(p); s && s->whole()) v.emplace_back(p, s->head);
    return v;
  }();
  if (heads.empty()) return state.SkipWithError("no small files");
  const Result<platform::Status> not_taken = std::unexpected(Error{});
  size_t i = 0;
  for (auto _ : state) {
    const auto& [p, head] = heads[i];
    meta::Source src{p, platform::InFile{}, head};
    src.file.size = head.size();
    benchmark::DoNotOptimize(meta::read(p, not_taken, meta::Costly::None, std::move(src)));
    i = (i + 1) % heads.size();
  }
}

// The tag readers alone, on files read into memory beforehand (those small enough to be read whole).
template <bool taglib>
void TagsInMemory(benchmark::State& state) {
  static const std::vector<meta::Source> sources = [] {
    std::vector<meta::Source> v;
    for (const auto& p : files())
      if (auto s = meta::open_source(p); s && s->whole())
        v.push_back(meta::Source{p, platform::InFile{}, s->head}), v.back().file.size = s->head.size();
    return v;
  }();
  static const auto* plugin = platform::plugin_table<meta::AudioPlugin>("audio");
  if (sources.empty() || !plugin) {
    state.SkipWithError("no small files, or no TagLib plugin");
    return;
  }
  size_t i = 0;
  for (auto _ : state) {
    meta::Map m;
    if (taglib) plugin->audio(sources[i], m, meta::AudioProperties::Skip);
    else benchmark::DoNotOptimize(meta::id3_tags(sources[i], m));
    i = (i + 1) % sources.size();
  }
}

BENCHMARK(Read);
BENCHMARK(ReadPlain);
BENCHMARK(One<exif_all>)->Name("Exif");
BENCHMARK(Exiv2);
BENCHMARK(One<audio_all>)->Name("Audio");
BENCHMARK(One<audio_tags>)->Name("AudioTagsOnly");
BENCHMARK(One<id3_tags>)->Name("Id3");
BENCHMARK(TagLib);
BENCHMARK(TagsInMemory<false>)->Name("Id3InMemory");
BENCHMARK(TagsInMemory<true>)->Name("TagLibInMemory");
BENCHMARK(One<meta::mp4>)->Name("Mp4");
BENCHMARK(ReadInMemory);
BENCHMARK(LoadListed<false>)->Name("LoadListedByPath");
BENCHMARK(LoadListed<true>)->Name("LoadListedNearby");
BENCHMARK(OpenReadClose<false>)->Name("OpenReadCloseByPath");
BENCHMARK(OpenReadClose<true>)->Name("OpenReadCloseNearby");
BENCHMARK(FinderAttributes);
BENCHMARK(ExpandCached);

}  // namespace

BENCHMARK_MAIN();
