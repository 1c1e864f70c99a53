#include "lib/replan.h"

#include "base/path.h"

namespace vorl {

std::vector<Item> replan(const std::vector<Item>& items, const std::vector<std::optional<std::string>>& names,
                         const std::optional<OutDir>& out) {
  // The named items are planned again from their names alone; a file kept as it is is no source
  // of the plan, so a name that another item wants of it is taken (Exists), as any file's is.
  std::vector<SplitPath> files;
  NameMap map;
  for (size_t i = 0; i < items.size(); ++i) {
    if (!names[i]) continue;
    files.push_back(items[i].from);
    map.insert_or_assign(paths::normal_text(items[i].from.text()), *names[i]);
  }
  std::vector<Item> planned = preview_to(std::move(files), prepare({}), map, out);
  std::vector<Item> result(items.size());
  for (size_t i = 0, k = 0; i < items.size(); ++i) {
    if (!names[i]) {
      result[i] = Item{.from = items[i].from, .to = items[i].from};
      continue;
    }
    result[i] = std::move(planned[k++]);
    result[i].dated = items[i].dated;
  }
  return result;
}

}  // namespace vorl
