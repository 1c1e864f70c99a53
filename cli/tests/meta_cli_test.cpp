// End-to-end runs of the recipes that name files from their metadata (23 to 30), on files built
// byte by byte and, when the corpus of real files is at hand, on camera photos, music and PDFs.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <set>
#include <string>

#include "media.h"
#include "testing.h"

using namespace vorl::testing;
namespace fs = std::filesystem;
namespace media = vorl::testing::media;

namespace {

constexpr uint64_t k1904 = 2082844800;     // seconds from 1904 to 1970
constexpr uint64_t kSept27 = 1790510591;  // 2026-09-27 12:03:11 UTC, 14:03:11 in Berlin

std::string movie(uint64_t created, uint32_t scale, uint32_t duration) {
  return media::box("ftyp", "qt  " + std::string(4, '\0') + "qt  ") +
         media::box("moov", media::box("mvhd", media::mvhd(0, created, scale, duration)) +
                                media::box("trak", media::box("tkhd", media::tkhd(0, 64, 48))));
}

TEST(MetaCli, RecipesGiveTheirExamplesKindOfResult) {
  using namespace media;
  struct Row {
    const char* recipe;
    const char* from;
    std::string bytes;
    const char* to;
  } rows[] = {
      {"23", "IMG_4012.jpg",
       jpeg(tiff({ascii(0x0110, "iPhone 15")}, {ascii(0x9003, "2026:09:27 14:03:11")}), 8, 6, 0xC0, 16),
       "2026-09-27 14.03.11 iPhone 15.jpg"},
      {"24", "banner.png", png(1920, 1080), "banner 1920x1080.png"},
      {"25", "track01.mp3", mp3({{"TPE1", "Velmo Drax"}, {"TIT2", "One More Time"}}), "Velmo Drax - One More Time.mp3"},
      {"26", "track01.mp3", mp3({{"TRCK", "1/12"}, {"TIT2", "One More Time"}}), "01. One More Time.mp3"},
      {"27", "x.flac", flac({"ARTIST=Orvel", "ALBUM=Moon Safari", "TRACKNUMBER=3", "TITLE=Kelly"}),
       "Orvel - Moon Safari - 03 Kelly.flac"},
      {"28", "clip.mov", movie(0, 600, 111000), "clip (3m05s).mov"},
      {"29", "MVI_0042.MOV", movie(k1904 + kSept27, 600, 600), "2026-09-27 MVI_0042.MOV"},
      {"30", "scan0042.pdf", pdf("/Title (Quarterly Report)"), "Quarterly Report.pdf"},
      // Without the metadata, the optional parts vanish and the names stay.
      {"24", "banner.png", "not a picture", "banner.png"},
      {"25", "track01.mp3", mp3({{"TIT2", "One More Time"}}), "One More Time.mp3"},
      {"28", "clip.mov", "not a movie", "clip.mov"},
  };
  for (const auto& r : rows) {
    Sandbox box;
    write_file(box.work / r.from, r.bytes);
    auto run = box.run({"--recipe", r.recipe, r.from});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, std::string(r.from) + " -> " + r.to + "\n") << "recipe " << r.recipe;
  }
}

// The document tokens, from the command line: page count, creation date (the TZ of the run),
// subject and keywords; a line break in a title is a space.
TEST(MetaCli, DocumentTokens) {
  Sandbox box;
  write_file(box.work / "scan.pdf", media::pdf("/Title (Draft\\nTwo) /Subject (Taxes) /Keywords (2024, receipts) "
                                               "/CreationDate (D:20240131235959+01'00')"));
  auto run = box.run({"--json", R"([{"type":"set_name","text":"{written:%F %H.%M} {title} ({pages} p) {subject} - {keywords}"}])",
                      "scan.pdf"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "scan.pdf -> 2024-01-31 23.59 Draft Two (1 p) Taxes - 2024, receipts.pdf\n");
}

TEST(MetaCli, AppliesNamesFromTags) {
  Sandbox box;
  write_file(box.work / "a.mp3", media::mp3({{"TPE1", "Nova Lane"}, {"TIT2", "Night Drive"}, {"TRCK", "7"}}));
  write_file(box.work / "b.mp3", media::mp3({{"TIT2", "Second Song"}, {"TRCK", "8"}}));
  // Several steps read the same tags; every file is read once and named from them.
  auto run = box.run({"--json",
                      R"([{"type":"set_name","text":"[{artist} - ]{title}"},
                          {"type":"add","text":"{track:02} ","pos":"Prefix"}])",
                      "--apply", "."});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(tree(box.work), (std::vector<std::string>{"07 Nova Lane - Night Drive.mp3", "08 Second Song.mp3"}));
}

// A folder large enough to be listed: its regular files are opened straight away, while a FIFO
// named like a song (which would block a reader) and a link are left to be looked at first.
TEST(MetaCli, ListedFolderReadsOnlyRegularFiles) {
  Sandbox box;
  fs::create_directory(box.work / "music");
  for (int i = 0; i < 20; ++i)
    write_file(box.work / "music" / fmt::format("t{:02}.mp3", i), media::mp3({{"TIT2", fmt::format("Song {:02}", i)}}));
  ASSERT_EQ(::mkfifo((box.work / "music/pipe.mp3").c_str(), 0600), 0);
  fs::create_symlink("t03.mp3", box.work / "music/link.mp3");
  auto run = box.run({"--recipe", "25", "music"});
  EXPECT_EQ(run.status, 0) << run.err;
  for (const char* line : {"music/link.mp3 -> Song 03.mp3  [Duplicate]\n", "music/pipe.mp3 -> .mp3  [Empty]\n",
                           "music/t19.mp3 -> Song 19.mp3\n"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
}

// Real files from elsewhere, when they are here.
// The names of the files of a folder that anything opened while it was watched (inotify's
// open events; the folder's own opening has no name).
struct OpenWatch {
  int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  explicit OpenWatch(const fs::path& dir) { ::inotify_add_watch(fd, dir.c_str(), IN_OPEN); }
  ~OpenWatch() { ::close(fd); }
  std::set<std::string> opened() const {
    std::set<std::string> names;
    alignas(inotify_event) char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
        if (e->len > 0) names.insert(e->name);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    return names;
  }
};

// A template that asks only what a file's name and status tell never opens the file; one that asks
// for its tags does.
TEST(MetaCli, FilesAreOpenedOnlyForTheirContent) {
  Sandbox box;
  const std::string song = media::mp3({{"TPE1", "Velmo Drax"}, {"TIT2", "One More Time"}});
  write_file(box.work / "in" / "track01.mp3", song);
  OpenWatch watch(box.work / "in");
  ASSERT_GE(watch.fd, 0);
  vorl::testing::Run r = box.run({"--json", R"([{"type": "set_name", "text": "{name} {size:b} {kind}"}])", "in"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("track01 " + std::to_string(song.size()) + " audio.mp3"), std::string::npos) << r.out;
  EXPECT_EQ(watch.opened(), std::set<std::string>{});
  r = box.run({"--recipe", "25", "in"});
  EXPECT_NE(r.out.find("Velmo Drax - One More Time.mp3"), std::string::npos) << r.out;
  EXPECT_EQ(watch.opened(), std::set<std::string>{"track01.mp3"});
}

TEST(MetaCli, RealFiles) {
  const fs::path corpus = "/work/shared/corpus";
  if (!fs::exists(corpus / "ORACLE.json")) GTEST_SKIP() << "no corpus";
  struct Row {
    const char* recipe;
    const char* file;
    const char* to;  // a regular expression for the new name
  } rows[] = {
      {"23", "exif-samples/jpg/Canon_40D.jpg", R"(2008-05-30 15\.56\.01 Canon EOS 40D\.jpg)"},
      {"24", "exif-samples/jpg/Canon_40D.jpg", R"(Canon_40D \d+x\d+\.jpg)"},
      // HEIF photos by the size shown: not the camera's that EXIF keeps for a cropped one, turned
      // as irot turns it, and not the 6000 x 4000 that a reduced copy's EXIF still claims.
      {"24", "exif-samples/heic/IMG_5195.HEIC", R"(IMG_5195 2566x3313\.HEIC)"},
      {"24", "exif-samples/heic/mobile/iphone_13_pro_max.HEIC", R"(iphone_13_pro_max 3024x4032\.HEIC)"},
      {"24", "exiv2/Stonehenge.heic", R"(Stonehenge 300x200\.heic)"},
      {"25", "generated/audio/vorbis_comments.flac", R"(Nova Lane - Night Drive\.flac)"},
      {"27", "generated/audio/vorbis_comments.flac", R"(Nova Lane - Night Drive \(Deluxe\) - 07 Night Drive\.flac)"},
      {"28", "generated/video/qt_600_185s.mov", R"(qt_600_185s \(3m05s\)\.mov)"},
      {"29", "generated/video/clip.m4v", R"(2000-01-01 clip\.m4v)"},
      {"30", "pdfjs/alphatrans.pdf", R"(Alpha Transparency Test\.pdf)"},
  };
  for (const auto& r : rows) {
    if (!fs::exists(corpus / r.file)) continue;
    Sandbox box;
    fs::path name = fs::path(r.file).filename();
    fs::copy_file(corpus / r.file, box.work / name);
    auto run = box.run({"--recipe", r.recipe, name.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    std::smatch m;
    EXPECT_TRUE(std::regex_match(run.out, m, std::regex(std::regex_replace(name.string(), std::regex(R"([.()])"), R"(\$&)") +
                                                      " -> " + r.to + "\n")))
        << "recipe " << r.recipe << ": " << run.out;
  }
}

// A folder of real photos and songs long enough to be named on several threads (some 25 ms on one
// core: plain threads, or oneTBB where the build is slower), read by the core's readers and by
// Exiv2 and TagLib: the preview is the one a run on one core prints, byte for byte.
TEST(MetaCli, FolderReadOnSeveralThreadsAsOnOneCore) {
  const fs::path corpus = "/work/shared/corpus";
  if (!fs::exists(corpus / "ORACLE.json")) GTEST_SKIP() << "no corpus";
  if (usable_cores() < 3) GTEST_SKIP() << "fewer than three cores";
  Sandbox box;
  std::vector<fs::path> files;
  for (const char* folder : {"exif-samples/jpg", "generated/audio", "taglib", "mutagen"})
    if (fs::is_directory(corpus / folder))
      for (const auto& e : fs::directory_iterator(corpus / folder)) {
        const std::string ext = e.path().extension().string();
        if (e.is_regular_file() && (ext == ".jpg" || ext == ".JPG" || ext == ".mp3")) files.push_back(e.path());
      }
  ASSERT_GT(files.size(), 20u);
  fs::create_directories(box.work / "mix");
  for (size_t i = 0; i < 300; ++i) {
    const fs::path& from = files[i % files.size()];
    fs::copy_file(from, box.work / "mix" / fmt::format("{:04} {}", i, from.filename().string()));
  }
  write_file(box.work / "steps.json",
             R"([{"type": "set_name", "text": "{taken:%Y-%m-%d %H.%M.%S} {model} {width}x{height} {artist} - {title} {name}"}])");
  const std::vector<std::string> args = {"--steps", "steps.json", "mix"};
  const auto spread = box.run(args);
  const auto alone = run_on_one_core(box, args);
  EXPECT_EQ(spread.status, alone.status);
  EXPECT_EQ(spread.err, alone.err);
  EXPECT_EQ(static_cast<size_t>(std::count(spread.out.begin(), spread.out.end(), '\n')), 300u);
  EXPECT_TRUE(spread.out == alone.out);  // (not printed whole when they differ)
  EXPECT_NE(spread.out.find(" Canon EOS 40D "), std::string::npos);
}

}  // namespace
