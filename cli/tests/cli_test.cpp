// End-to-end runs of the vorl binary: argument grammar, usage and fatal messages, list, previews.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "base/path.h"
#include "lib/select.h"
#include "testing.h"

using namespace vorl::testing;
namespace fs = std::filesystem;

namespace {

// The expected help text, read in binary so that its bytes arrive unchanged. A file that can't be
// opened gives an empty string, which shows up as a mismatch in the comparisons.
std::string usage() {
  std::ifstream f(VORL_SOURCE_DIR "/cli/tests/usage.txt", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

TEST(Cli, HelpAndUsageErrors) {
  Sandbox e;
  const std::string text = usage();
  // -h wins whether the unknown option stands before or after it. Help that was asked for goes to
  // standard output with status 0; the errors below send the same text to standard error with
  // status 1.
  for (auto args : std::vector<std::vector<std::string>>{{"-h"}, {"--help"}, {"--bogus", "-h"}, {"-h", "--bogus"}}) {
    auto r = e.run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, text + "\n");
    EXPECT_EQ(r.err, "");
  }
  // The last value is 2^64, one more than an unsigned 64-bit number can hold. A lone + has no
  // digits and is refused, while +2 is accepted in PreviewLines.
  const std::vector<std::vector<std::string>> usage_errors = {
      {},
      {"a.txt"},                                   // files but no steps
      {"--json", "[]"},                            // steps but no files
      {"--json", "[]", "a.txt", "--out"},          // value missing
      {"--recipe", "-1", "a.txt"},
      {"--recipe", "x", "a.txt"},
      {"--recipe", "", "a.txt"},
      {"--recipe", "+", "a.txt"},
      {"--recipe", "18446744073709551616", "a.txt"},
  };
  for (const auto& args : usage_errors) {
    auto r = e.run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, text + "\n");
  }
}

TEST(Cli, FatalMessages) {
  Sandbox e;
  write_file(e.work / "a.txt", "a");
  write_file(e.work / "bad.json", "[{\"type\": \"nope\"}]");
  write_file(e.work / "latin1.csv", "a.txt,b\xE9.txt\n");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"--recipe", "35", "a.txt"}, "no such recipe\n"},
      {{"--recipe", "99", "--json", "[", "a.txt"}, "no such recipe\n"},
      {{"--json", "[]", "--copy", "a.txt"}, "--copy needs --out DIR\n"},
      {{"--json", "[]", "--out", "a.txt", "a.txt"}, "a.txt isn't a folder\n"},
      {{"--json", "[]", "--out", "nowhere", "a.txt"}, "nowhere isn't a folder\n"},
      {{"--steps", "missing.json", "a.txt"}, "No such file or directory (os error 2)\nvorl: cannot read the steps file missing.json\n"},
      {{"--steps", "bad.json", "a.txt"},
       "data did not match any variant of untagged enum Any\nstep 1 (nope): unknown type (the types: set_name, replace, "
       "add, remove, case, extension, number, date, parent, move, translate, regex, times, content)\n"},
      {{"--preset", "nope", "a.txt"},
       "No such file or directory (os error 2)\nvorl: no preset nope in " + (e.home / "Library/Application Support/Quorvane/presets").string() +
           " (vorl list shows the saved ones)\n"},
      {{"--csv", "missing.csv", "a.txt"}, "No such file or directory (os error 2)\nvorl: cannot read the CSV file missing.csv\n"},
      {{"--csv", "latin1.csv", "a.txt"}, "stream did not contain valid UTF-8\n"},
      {{"--json", "--help", "a.txt"}, ""},  // the word is the JSON text: a syntax error
  };
  for (const auto& c : cases) {
    auto r = e.run(c.args);
    EXPECT_EQ(r.status, 1) << c.args[0];
    EXPECT_EQ(r.out, "");
    if (!c.err.empty()) EXPECT_EQ(r.err, c.err);
    else EXPECT_NE(r.err.find("line 1"), std::string::npos) << r.err;
  }
  EXPECT_EQ(read_file(e.work / "a.txt"), "a");
  EXPECT_FALSE(fs::exists(e.home / "Library"));
}

TEST(Cli, ListsPresetsThenRecipes) {
  Sandbox e;
  auto r = e.run({"list", "whatever", "--bogus"});
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> lines;
  // Takes only text that ends in a newline, so an unterminated last line would be missing from the
  // count below.
  for (size_t at = 0, nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1) lines.push_back(r.out.substr(at, nl - at));
  // The home is new and has no presets, so these are the 35 recipes alone.
  ASSERT_EQ(lines.size(), 35u);
  EXPECT_EQ(lines[0], "recipe  0  Fix .JPG to .jpg             IMG_4012.JPG → IMG_4012.jpg");
  EXPECT_EQ(lines[19], "recipe  19 Last, First → First Last     Doe, Jane.pdf → Jane Doe.pdf");
  EXPECT_EQ(lines[27], "recipe  27 Artist - Album - Track Title x.flac → Orvel - Moon Safari - 03 Kelly.flac");
  EXPECT_EQ(lines[34], "recipe  34 Name photos by what's in them IMG_0412.jpg → beach sky.jpg");

  write_file(e.home / "Library/Application Support/Quorvane/presets/web.json", "[]");
  write_file(e.home / "Library/Application Support/Quorvane/presets/a.json", "[]");
  r = e.run({"-r", "list"});
  // The 24 characters are two preset lines of 10 and 12 plus the start of the first recipe. web
  // was written first, so the presets must be sorted by name.
  EXPECT_EQ(r.out.substr(0, 24), "preset  a\npreset  web\nre");
}

TEST(Cli, PreviewLines) {
  Sandbox e;
  for (const char* f : {"b.txt", "a 10.txt", "a 9.txt", "c.txt"}) write_file(e.work / "dir" / f, f);
  auto r = e.run({"--json", R"([{"type": "replace", "find": " ", "with": "_", "case_sensitive": true}])", "dir"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "dir/a 9.txt -> a_9.txt\ndir/a 10.txt -> a_10.txt\ndir/b.txt -> b.txt\ndir/c.txt -> c.txt\n");

  // The last step source wins; duplicates are marked and stop --apply after the whole preview.
  r = e.run({"--recipe", "+2", "--json", R"([{"type": "set_name", "text": "same"}])", "dir/b.txt", "dir/c.txt", "--apply"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "dir/b.txt -> same.txt  [Duplicate]\ndir/c.txt -> same.txt  [Duplicate]\n");
  EXPECT_TRUE(r.err.starts_with("2 file(s) have conflicts; nothing renamed\n")) << r.err;
  EXPECT_TRUE(fs::exists(e.work / "dir/b.txt"));

  // With --out the right-hand side is the full destination.
  fs::create_directory(e.work / "out");
  r = e.run({"--recipe", "13", "--out", "out", "dir/b.txt"});
  EXPECT_EQ(r.out, "dir/b.txt -> out/B.txt\n");

  // An argument that joins an option and a value is a file; so is an unknown word that names one.
  write_file(e.work / "--out=out", "");
  write_file(e.work / "-x", "");
  r = e.run({"--json", "[]", "--out=out", "-x"});
  EXPECT_EQ(r.out, "--out=out -> --out=out\n-x -> -x\n");
}

// A folder large enough to be read, sorted, named, checked and printed on all cores: the preview is
// the one a run on one core prints, byte for byte, problems and all.
TEST(Cli, LargeFolderPreviewsAsOnOneCore) {
  if (usable_cores() < 2) GTEST_SKIP() << "one core";
  Sandbox e;
  const char* parts[] = {"IMG_", "img_", "\xC3\x89t\xC3\xA9 ", "\xC3\xA9T\xC3\x89_", "0", "007", "a", "Z", "\xE6\x97\xA5", "\xff"};
  fs::create_directories(e.work / "big");
  std::set<std::string> names;
  for (uint32_t i = 0, seed = 3; names.size() < 40'000; ++i) {
    std::string name;
    for (int k = 0; k < 3; ++k) seed = seed * 1103515245u + 12345u, name += parts[(seed >> 8) % std::size(parts)];
    name += std::to_string(i % 997) + "_" + std::to_string(i) + ".JPG";
    names.insert(name);
    // Now and then the same name in capitals too: both are lower-cased to one name.
    if (i % 100 == 0) std::ranges::transform(name, name.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }), names.insert(name);
  }
  for (const auto& name : names) std::ofstream(e.work / "big" / name).put('x');
  const std::vector<std::string> args = {"--recipe", "12", "big"};
  const auto spread = e.run(args);
  const auto alone = run_on_one_core(e, args);
  EXPECT_EQ(spread.status, alone.status);
  EXPECT_EQ(static_cast<size_t>(std::count(spread.out.begin(), spread.out.end(), '\n')), names.size());
  EXPECT_TRUE(spread.out == alone.out);  // (not printed whole when they differ)
  EXPECT_NE(spread.out.find("  [Duplicate]\n"), std::string::npos);
  // Every file once, in the order of one stable sort by natural order over the names' byte order.
  std::vector<std::string> order(names.begin(), names.end());
  std::ranges::stable_sort(order, [](const std::string& a, const std::string& b) { return vorl::natural_cmp(a, b) < 0; });
  size_t at = 0, k = 0;
  for (; at < spread.out.size() && k < order.size(); ++k) {
    const size_t end = spread.out.find('\n', at);
    ASSERT_EQ(spread.out.substr(at, spread.out.find(" -> ", at) - at), "big/" + vorl::paths::shown(order[k])) << "line " << k;
    at = end + 1;
  }
  EXPECT_EQ(k, order.size());
}

TEST(Cli, NamesThatAreNotText) {
  Sandbox e;
  const std::string bad = "caf\xE9.txt";
  write_file(e.work / bad, "x");
  write_file(e.work / "long.txt", "x");
  auto r = e.run({"--json", R"([{"type": "add", "text": ":", "pos": "Prefix"}])", bad});
  EXPECT_EQ(r.out, "caf\\xe9.txt -> :caf\uFFFD.txt  [Illegal]\n");  // the bad byte shown as what it is
  // 250 characters plus the 8 of long.txt make 258, above the usual limit of 255 bytes for one
  // name.
  r = e.run({"--json", "[{\"type\": \"add\", \"text\": \"" + std::string(250, 'x') + "\", \"pos\": \"Prefix\"}]", "long.txt"});
  EXPECT_NE(r.out.find("[TooLong]"), std::string::npos);
  r = e.run({"--json", R"([{"type": "set_name", "text": ""}, {"type": "extension", "mode": "Remove"}])", "long.txt"});
  // The stem is emptied and the extension removed, so nothing stands between the arrow's space and
  // the two spaces before the mark.
  EXPECT_EQ(r.out, "long.txt ->   [Empty]\n");
  // Decomposed names stay decomposed unless a step changes them.
  write_file(e.work / "Cafe\u0301.txt", "x");
  // The name holds a plain e followed by the combining accent U+0301, and must not come out as the
  // single character é.
  r = e.run({"--recipe", "4", "Cafe\u0301.txt"});
  EXPECT_EQ(r.out, "Cafe\u0301.txt -> Cafe\u0301.txt\n");
}

TEST(Cli, CameraPrefixesStripWhole) {
  Sandbox e;
  // Removing just DSC would leave N0001.jpg and F1234.jpg, so the fourth character has to go as
  // well.
  const char* names[] = {"DSCN0001.jpg", "DSCF1234.jpg", "DSC_0981.jpg", "IMG_4012.JPG"};
  for (const char* n : names) write_file(e.work / n, n);
  auto r = e.run({"--recipe", "7", "--apply", names[0], names[1], names[2], names[3]});
  EXPECT_EQ(r.status, 0) << r.err;
  // The lines follow the sorted listing and not the order of the arguments. The underscore sorts
  // before the letters here, unlike in ASCII, where it comes after the capitals.
  EXPECT_EQ(r.out, "DSC_0981.jpg -> 0981.jpg\nDSCF1234.jpg -> 1234.jpg\nDSCN0001.jpg -> 0001.jpg\n"
                   "IMG_4012.JPG -> 4012.JPG\nrenamed 4\n");
  EXPECT_EQ(read_file(e.work / "1234.jpg"), "DSCF1234.jpg");
}
