// End-to-end runs with crafted inputs for the readers and parsers: steps nested a million deep,
// MP4 files that lie about their sizes, and creation times beyond the calendar. Each checks what
// was printed and that nothing on disk changed.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include "media.h"
#include "testing.h"

using namespace vorl::testing;
namespace fs = std::filesystem;

namespace {

constexpr const char* kTooDeep = "parse error at line 1, column 65: nesting deeper than 64 levels";

}  // namespace

TEST(HostileParsersCli, DeeplyNestedStepsAreInvalidJson) {
  struct Row {
    const char* how;
    std::string nesting;  // the document
  } rows[] = {
      {"--steps", std::string(1'000'000, '[')},
      {"--steps", std::string(1'000'000, '[') + std::string(1'000'000, ']')},
      {"--json", std::string(100'000, '[')},  // one argument holds at most 128 KiB
      {"--preset", std::string(1'000'000, '[')},
  };
  for (const auto& r : rows) {
    Sandbox box;
    write_file(box.work / "a.txt", "alpha");
    write_file(box.dir / "deep.json", r.nesting);
    write_file(box.home / "Library/Application Support/Quorvane/presets/deep.json", r.nesting);
    const auto before = snapshot(box.dir.path);
    const std::string how = r.how;
    const std::string arg = how == "--steps" ? (box.dir / "deep.json").string() : how == "--json" ? r.nesting : "deep";
    auto run = box.run({r.how, arg, "--apply", "a.txt"});
    EXPECT_EQ(run.status, 1) << r.how;
    EXPECT_EQ(run.out, "") << r.how;
    EXPECT_NE(run.err.find(kTooDeep), std::string::npos) << r.how << ": " << run.err;
    EXPECT_EQ(snapshot(box.dir.path), before) << r.how;
  }
}

// A 40-byte file that declares a 64 MiB movie box must cost no more memory than an honest one:
// before, each made the reader allocate and zero the declared size.
TEST(HostileParsersCli, LyingMovieBoxesCostNoMemory) {
  const std::string ftyp = media::box("ftyp", "isom" + std::string(4, '\0'));
  const std::string lying = ftyp + media::be32(64 << 20) + "moov" + std::string(16, '\0');
  const std::string honest = ftyp + media::box("moov", std::string(16, '\0'));
  ASSERT_EQ(lying.size(), 40u);
  long peak[2] = {};
  for (int liar = 0; liar < 2; ++liar) {
    Sandbox box;
    std::vector<std::string> args{"--json", R"([{"type":"set_name","text":"[{duration} ]clip"}])"};
    for (int i = 0; i < 200; ++i) {
      const std::string name = "clip" + std::to_string(i) + ".mp4";
      write_file(box.work / name, liar ? lying : honest);
      args.push_back(name);
    }
    const auto before = snapshot(box.work);
    auto run = box.run(args);
    EXPECT_EQ(run.status, 0) << run.err;
    // No duration: every name becomes "clip.mp4", which collides.
    EXPECT_NE(run.out.find("clip0.mp4 -> clip.mp4  [Duplicate]\n"), std::string::npos) << run.out.substr(0, 200);
    EXPECT_EQ(snapshot(box.work), before);
    // The largest of all children so far: honest files run first, so the second figure exceeds
    // the first only by what the lying files cost beyond them.
    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    peak[liar] = usage.ru_maxrss;
  }
  EXPECT_LT(peak[1], peak[0] + (32 << 10)) << "peak memory in KiB, honest " << peak[0];
}

// A creation time the calendar cannot hold gives no value: the optional section vanishes, in a
// preview and in an applied batch alike.
TEST(HostileParsersCli, TimesBeyondTheCalendarHaveNoValue) {
  struct Row {
    const char* what;
    uint64_t created;  // seconds since 1904, as the movie header holds them
    std::string name;  // after the rename
  } rows[] = {
      {"year 2025", 3'848'198'400, "2025-12-10 clip.mp4"},
      {"year 10^8", 3'155'635'115'625'600, "+100000000-01-01 clip.mp4"},
      {"beyond any year", 0x7FFF'FFFF'0000'0000, "clip.mp4"},
      {"largest", 0x7FFF'FFFF'FFFF'FFFF - 2'082'844'800, "clip.mp4"},
  };
  for (const auto& r : rows) {
    Sandbox box;
    const std::string movie = media::box("moov", media::box("mvhd", media::mvhd(1, r.created, 1000, 5000)));
    write_file(box.work / "in.mp4", movie);
    auto run = box.run({"--json", R"([{"type":"set_name","text":"[{recorded} ]clip"}])", "--apply", "in.mp4"});
    EXPECT_EQ(run.status, 0) << r.what << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "in.mp4 -> " + r.name) << r.what;
    EXPECT_EQ(tree(box.work), std::vector<std::string>{r.name}) << r.what;
    EXPECT_EQ(read_file(box.work / r.name), movie) << r.what;
  }
}
