// Saved presets (NAME.json in the presets folder) and the 35 built-in recipes.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "lib/step.h"

namespace vorl {

struct Recipe {
  std::string name, example;
  std::vector<Step> steps;
};

std::vector<Recipe> recipes();
size_t recipe_count();
Recipe recipe(size_t i);  // i < recipe_count(); reads only that recipe's steps
Result<Preset> load_preset(const std::filesystem::path& folder, const std::string& name);
std::vector<std::string> list_presets(const std::filesystem::path& folder);

}  // namespace vorl
