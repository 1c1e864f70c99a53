#include <gtest/gtest.h>

#include <algorithm>

#include "lib/pipeline.h"
#include "lib/presets.h"
#include "testing.h"

using namespace vorl;
using vorl::testing::TempDir;
using vorl::testing::write_file;

namespace {

// Whether a step's result depends on the name alone (and the path, for the parent folder's name):
// not on the file's dates, metadata or content, nor on today's date.
bool name_only(const Step& step) {
  return std::visit(
      [](const auto& s) {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, step::Date> || std::is_same_v<S, step::Times> || std::is_same_v<S, step::Content>)
          return false;
        else if constexpr (std::is_same_v<S, step::Extension>) return s.mode.kind != Ext::FromContent;
        else if constexpr (requires { s.text; }) return s.text.find('{') == std::string::npos;  // a template reads the file
        else return true;
      },
      step);
}

}  // namespace

// Every recipe reads, and each that works from the name alone turns the example it is listed with
// into the name it shows.
TEST(Recipes, TurnTheirExamplesIntoWhatTheyShow) {
  ASSERT_EQ(recipes().size(), recipe_count());
  const std::string arrow = " \u2192 ";
  for (size_t i = 0; i < recipe_count(); ++i) {
    const Recipe r = recipe(i);
    SCOPED_TRACE(r.name);
    ASSERT_FALSE(r.steps.empty());
    const size_t at = r.example.find(arrow);
    if (at == std::string::npos || !std::all_of(r.steps.begin(), r.steps.end(), name_only)) continue;
    const std::string before = r.example.substr(0, at), after = r.example.substr(at + arrow.size());
    const Pipeline pipeline = prepare(r.steps);
    Ctx ctx{fs::path(before)};
    ctx.folder = IsFolder::No;
    EXPECT_EQ(new_name(pipeline, ctx), after) << "from " << before;
  }
}

TEST(Presets, LoadAndList) {
  TempDir d;
  write_file(d / "b.json", R"({"steps": [{"type": "case", "mode": "Upper"}], "sort": ["Size", true]})");
  write_file(d / "a.json", R"([{"type": "case", "mode": "Lower"}])");
  write_file(d / "a.txt", "x");
  write_file(d / ".DS_Store", "x");
  write_file(d / "work.json.json", "[]");
  std::filesystem::create_directory(d / "old");
  // One extension comes off each name, so "work.json.json" lists as "work.json", and a.json and
  // a.txt both give "a". Folders are listed too.
  EXPECT_EQ(list_presets(d.path),
            (std::vector<std::string>{".DS_Store", "a", "a", "b", "old", "work.json"}));
  EXPECT_TRUE(list_presets(d / "missing").empty());

  auto b = load_preset(d.path, "b");
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(b->sort->first, SortBy::Size);
  EXPECT_FALSE(load_preset(d.path, "a")->sort.has_value());
  // Loading puts ".json" back on, so "work.json" opens work.json.json.
  EXPECT_TRUE(load_preset(d.path, "work.json").has_value());
  auto missing = load_preset(d.path, "nope");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(display(missing.error()), "No such file or directory (os error 2)");
  write_file(d / "bad.json", "{");
  EXPECT_FALSE(load_preset(d.path, "bad").has_value());
}
