/*
 * Checks the built-in recipe table and the reading of presets from a folder. The recipe test
 * reaches entries by fixed index, so the order of the table counts as much as its contents. The
 * preset test fills a temporary folder with good, odd and broken files, lists it, then loads
 * entries by the names listed.
 */
#include <gtest/gtest.h>

#include "lib/presets.h"
#include "testing.h"

using namespace vorl;
using vorl::testing::TempDir;
using vorl::testing::write_file;

TEST(Recipes, TableReadsCompletely) {
  auto all = recipes();
  ASSERT_EQ(all.size(), 35u);
  for (const auto& r : all) EXPECT_FALSE(r.steps.empty()) << r.name;
  EXPECT_EQ(all[0].name, "Fix .JPG to .jpg");
  EXPECT_EQ(all[34].name, "Name photos by what's in them");
  EXPECT_EQ(all[7].steps.size(), 1u);
  // DSCN and DSCF stand before DSC because the first alternative that matches wins: with DSC
  // first, "DSCN0012" would leave "N0012".
  EXPECT_EQ(std::get<step::Regex>(all[7].steps[0]).pattern, "^(DSCN|DSCF|DSC|IMG|PXL|VID|MVI)_?");
  EXPECT_EQ(std::get<step::Regex>(all[19].steps[0]).with, "$2 $1");
  const auto& remove = std::get<step::Remove>(all[10].steps[0]);
  EXPECT_TRUE(remove.accents && remove.symbols && remove.trim && remove.double_spaces);
  EXPECT_FALSE(remove.windows_safe || remove.digits);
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
