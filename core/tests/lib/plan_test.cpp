/*
 * Checks the planner, which turns files and a pipeline of steps into target names, new times and
 * problems. Most tests write files to a temporary folder, parse steps from JSON, run preview_to
 * and compare the problems in input order. A name map can override what the steps produce, and an
 * output folder can redirect the targets. Whether a folder ignores case is a setting shared by the
 * whole process, so a test that declares it must withdraw it again.
 */
#include <gtest/gtest.h>

#include "base/path.h"
#include "lib/plan.h"
#include "platform/fs.h"
#include "split_paths.h"
#include "testing.h"

using namespace vorl;
using vorl::testing::TempDir;
using vorl::testing::write_file;
namespace fs = std::filesystem;

namespace {

// Uses EXPECT because ASSERT returns without a value and so cannot stand in a function that
// returns one. A preset that fails to parse marks the test as failed and goes on with no steps.
Pipeline steps(std::string_view json) {
  auto p = parse_preset(json);
  EXPECT_TRUE(p.has_value()) << json;
  return prepare(p ? p->steps : std::vector<Step>{});
}

// Gives one entry per item, with "-" for no problem, so a whole batch is checked in one
// comparison.
std::vector<std::string> problems(const std::vector<Item>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.problem ? problem_name(*i.problem) : "-");
  return out;
}

using V = std::vector<std::string>;

}  // namespace

TEST(Preview, NameChecks) {
  struct Case { std::string name; const char* want; };
  // The limit is 255: that many bytes pass and 256 fail. The name with a NUL is built with its
  // length, since a plain literal would end at the a. Three dots are a valid name, unlike one or
  // two.
  const Case cases[] = {
      {"", "Empty"},
      {"a:b.txt", "Illegal"},
      {"a/b.txt", "Illegal"},
      {std::string("a\0b", 3), "Illegal"},
      {std::string(255, 'x'), "-"},
      {std::string(256, 'x'), "TooLong"},
      {std::string(254, 'x') + ":", "Illegal"},
      {"a\nb.txt", "Illegal"},
      {"\x1b[2Kfake.txt", "Illegal"},
      {"del\x7f", "Illegal"},
      {"tab\t", "Illegal"},
      {".", "Illegal"},
      {"..", "Illegal"},
      {"...", "-"},
      {"caf\u00e9 \u202e.txt", "-"},  // printable beyond ASCII is a name like any other
  };
  for (const auto& c : cases) {
    auto p = name_problem(c.name);
    // Prints the length instead of the name, which may hold control characters or run to 256
    // bytes.
    EXPECT_EQ(p ? problem_name(*p) : "-", std::string(c.want)) << c.name.size();
  }
  // 128 two-byte characters are 256 bytes.
  std::string wide;
  for (int i = 0; i < 128; ++i) wide += "é";
  // Counted in characters the name would fit, so this shows that the limit counts bytes.
  EXPECT_EQ(name_problem(wide), Problem::TooLong);

  // A name that is only an extension would hide a file that had a stem.
  const std::pair<const char*, const char*> hides[] = {
      {"holiday.png", ".png"}, {"notes", ".txt"}, {"a.tar.gz", ".gz"}, {".config.bak", ".bak"}};
  // The old extension does not matter: notes has none, and .config.bak counts .config as its stem.
  for (auto [from, to] : hides) EXPECT_TRUE(hides_name(from, to)) << from << " -> " << to;
  const std::pair<const char*, const char*> keeps[] = {
      {".bashrc", ".bashrc"}, {".png", ".PNG"}, {"a.png", "a..png"}, {"a.png", ".a.png"}, {"a", ""}};
  // .bashrc and .png had no stem to lose, "a..png" and ".a.png" still have one, and an empty name
  // is not reported here.
  for (auto [from, to] : keeps) EXPECT_FALSE(hides_name(from, to)) << from << " -> " << to;
}

TEST(Preview, TargetsFolderPositionsAndOutDir) {
  auto items = preview_to(vorl::testing::split({"a/1.txt", "b/1.txt", "a/2.txt"}),
                          steps(R"([{"type": "number", "start": 0, "step": 1, "pad": 0, "pos": "Prefix", "sep": "_", "per_folder": true}])"),
                          {}, std::nullopt);
  ASSERT_EQ(items.size(), 3u);
  // Each folder counts from 0 on its own, so a/2.txt gets 1 although it is third in the list.
  // Results stay in input order and are not grouped by folder.
  EXPECT_EQ(items[0].to, fs::path("a/0_1.txt"));
  EXPECT_EQ(items[1].to, fs::path("b/0_1.txt"));
  EXPECT_EQ(items[2].to, fs::path("a/1_2.txt"));
  EXPECT_TRUE(preview_to({}, steps("[]"), {}, std::nullopt).empty());

  TempDir d;
  // The files come from different folders and meet in one, so both are marked, not just the
  // second.
  auto out = preview_to(vorl::testing::split({"x/a.jpg", "y/a.jpg"}), steps("[]"), {}, OutDir{d.path, false});
  EXPECT_EQ(out[0].to, d / "a.jpg");
  EXPECT_EQ(problems(out), (V{"Duplicate", "Duplicate"}));
}

// Paths written with "//" or "/./" keep their folder part as written, and still name one folder.
TEST(Preview, OddlyWrittenPathsKeepTheirFolderAsWritten) {
  TempDir d;
  for (const char* f : {"f/a.txt", "f/b.txt", "f/taken.txt"}) write_file(d / f, f);
  // The files are spelled with "//" and "/./" while the map below uses plain paths, so finding a
  // name must not depend on the spelling.
  const std::string f = (d / "f").native();
  const std::vector<SplitPath> files = vorl::testing::split({fs::path(f + "//a.txt"), fs::path(f + "/./b.txt")});
  auto items = preview_to(files, steps("[]"), {{f + "/a.txt", "same.txt"}, {f + "/b.txt", "same.txt"}}, std::nullopt);
  // The target keeps the odd folder part, for example "//same.txt" after the folder for the first
  // file.
  for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(items[i].to, paths::with_file_name(files[i].path(), "same.txt"));
  EXPECT_EQ(problems(items), (V{"Duplicate", "Duplicate"}));
  items = preview_to(files, steps("[]"), {{f + "/a.txt", "taken.txt"}, {f + "/b.txt", "a.txt"}}, std::nullopt);
  // taken.txt is on disk and outside the batch. a.txt is on disk too, but it is a source of this
  // batch, so b.txt may take its name.
  EXPECT_EQ(problems(items), (V{"Exists", "-"}));
}

TEST(Preview, CrossChecksAgainstEachOtherAndTheDisk) {
  TempDir d;
  for (const char* f : {"a.txt", "b.txt", "IMG.JPG", "keep.txt", "taken.txt", "c.txt", "d.txt"}) write_file(d / f, f);
  // A link to nothing still occupies its name, so the check must look at the link itself and not
  // at what it points to.
  fs::create_symlink(d / "nowhere", d / "dangling");
  NameMap names{{(d / "a.txt").string(), "b.txt"},      // swap a and b
                {(d / "b.txt").string(), "a.txt"},
                {(d / "IMG.JPG").string(), "IMG.jpg"},  // case only
                {(d / "c.txt").string(), "Photo.jpg"},
                {(d / "d.txt").string(), "photo.JPG"},
                {(d / "taken.txt").string(), "dangling"}};
  // keep.txt has no entry in the map and there are no steps, so it keeps its own name, which must
  // not count as taken.
  std::vector<SplitPath> files = vorl::testing::split({d / "a.txt", d / "b.txt", d / "IMG.JPG", d / "keep.txt", d / "c.txt", d / "d.txt", d / "taken.txt"});
  auto items = preview_to(files, steps("[]"), names, std::nullopt);
  EXPECT_EQ(problems(items), (V{"-", "-", "-", "-", "-", "-", "Exists"}));  // this folder tells case apart
  platform::declare_case_insensitive({d.path});
  items = preview_to(files, steps("[]"), names, std::nullopt);
  platform::declare_case_insensitive({});
  // Only the Photo.jpg pair changes. IMG.jpg now equals its own source, which is no conflict.
  EXPECT_EQ(problems(items), (V{"-", "-", "-", "-", "Duplicate", "Duplicate", "Exists"}));

  // Copying: a source keeps its name occupied.
  write_file(d / "out/a.txt", "old");
  // out/a.txt is there already and out/b.txt is not, so only the first copy has a problem.
  auto copies = preview_to(vorl::testing::split({d / "a.txt", d / "b.txt"}), steps("[]"), {}, OutDir{d / "out", true});
  EXPECT_EQ(problems(copies), (V{"Exists", "-"}));
}

TEST(Preview, CsvNamesBypassStepsButTimesStillApply) {
  TempDir d;
  write_file(d / "x.txt", "x");
  auto items = preview_to(vorl::testing::split({d / "x.txt"}),
                          steps(R"([{"type": "set_name", "text": "ignored"},
                                    {"type": "times", "created": "Keep", "modified": "Now"}])"),
                          NameMap{{(d / "x.txt").string(), "from csv.txt"}}, std::nullopt);
  // The map's name wins over the set_name step, while the times step of the same pipeline still
  // takes effect.
  EXPECT_EQ(items[0].to, d / "from csv.txt");
  EXPECT_TRUE(items[0].times().has_value());
}

TEST(Preview, NewTimes) {
  TempDir d;
  write_file(d / "f", "x");
  // Builds a new context for each call, so nothing read for one preset carries over to the next.
  auto times_of = [&](std::string_view json) {
    Pipeline p = steps(json);
    Ctx ctx{d / "f"};
    return new_times(ctx, p);
  };
  EXPECT_FALSE(times_of("[]").has_value());
  // Keeping both times means there is nothing to write, so the result is empty instead of the
  // current pair.
  EXPECT_FALSE(times_of(R"([{"type": "times", "created": "Keep", "modified": "Keep"}])").has_value());
  // Added is unknown on Linux, so it keeps the current value.
  EXPECT_FALSE(times_of(R"([{"type": "times", "created": "Added", "modified": "Taken"}])").has_value());
  // Only the last Times step counts.
  EXPECT_FALSE(times_of(R"([{"type": "times", "created": "Now", "modified": "Now"},
                            {"type": "times", "created": "Keep", "modified": "Keep"}])").has_value());
  auto now = times_of(R"([{"type": "times", "created": "Keep", "modified": "Now"}])");
  ASSERT_TRUE(now.has_value());
  Ctx ctx{d / "f"};
  // A result always holds both times, so the kept one must equal what the file has now.
  EXPECT_EQ(now->created, ctx.times().created);
  // A missing file has "now" for both of its times; asking for them twice gives the same pair.
  Ctx gone{d / "missing"};
  // The context has to remember its first answer, because the clock may move on between the two
  // calls.
  EXPECT_EQ(gone.times(), gone.times());
}

TEST(Preview, ManyTargetsInOneFolderSeeWhatIsThere) {
  TempDir d;
  std::vector<SplitPath> files;
  // Each file fN becomes gN, so 400 targets are checked against the same folder.
  for (int i = 0; i < 400; ++i) {
    files.emplace_back(d / ("f" + std::to_string(i)));
    write_file(files.back().path(), "x");
  }
  write_file(d / "g7", "taken");
  fs::create_symlink(d / "nowhere", d / "g9");
  auto items = preview_to(files, steps(R"([{"type": "replace", "find": "f", "with": "g", "case_sensitive": true}])"), {},
                          std::nullopt);
  for (size_t i = 0; i < items.size(); ++i) {
    // g7 is a file and g9 a link to nothing. Both must be found among the many names, and the
    // other 398 targets must stay free.
    bool taken = i == 7 || i == 9;
    EXPECT_EQ(items[i].problem == Problem::Exists, taken) << i;
  }
}

// "photo" and "Photo" are two files where the folder tells case apart and one name where it does not:
// for Duplicate, Exists (asked name by name and from a listing) and the sources a target may take.
TEST(Preview, CaseCountsWhereTheFolderTellsItApart) {
  // Runs the same checks twice: with 3 files, where names are asked one by one, and with 303,
  // where the folder is listed. Both ways must agree.
  for (size_t extra : {0, 300}) {
    TempDir d;
    // The folder must really tell case apart, or the second photo would overwrite the first.
    for (const char* f : {"photo.jpg", "Photo.jpg", "Notes.txt", "a.txt"}) write_file(d / f, f);
    std::vector<SplitPath> files = vorl::testing::split({d / "photo.jpg", d / "Photo.jpg", d / "a.txt"});
    for (size_t i = 0; i < extra; ++i) {  // enough files for the folder to be listed
      files.emplace_back(d / ("f" + std::to_string(i)));
      write_file(files.back().path(), "");
    }
    NameMap names{{(d / "a.txt").string(), "notes.txt"}};
    auto run = [&] {
      auto all = problems(preview_to(files, steps("[]"), names, std::nullopt));
      // Drops the extra files, so that one expected list of three serves both rounds.
      return V(all.begin(), all.begin() + 3);
    };
    EXPECT_EQ(run(), (V{"-", "-", "-"})) << extra;
    platform::declare_case_insensitive({d.path});
    // The two photos now share one name, and notes.txt meets Notes.txt, which is on disk but not
    // in the batch.
    EXPECT_EQ(run(), (V{"Duplicate", "Duplicate", "Exists"})) << extra;
    platform::declare_case_insensitive({});
  }
}
