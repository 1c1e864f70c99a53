#include "lib/sidecars.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "lib/replan.h"
#include "platform/fs.h"

namespace vorl {

namespace {

// A name's stem: what stands before its last dot (all of it when there is none, or only one in front).
std::string_view stem(std::string_view name) {
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

bool ends_xmp(std::string_view name) {
  if (name.size() < 4) return false;
  std::string_view end = name.substr(name.size() - 4);
  return end[0] == '.' && (end[1] | 0x20) == 'x' && (end[2] | 0x20) == 'm' && (end[3] | 0x20) == 'p';
}

// Extensions of files that only describe another one: of two selected files with one stem, one of
// these goes with the other.
bool sidecar_extension(std::string_view name) {
  static constexpr std::array<std::string_view, 6> kinds{"xmp", "aae", "thm", "pp3", "dop", "on1"};
  const std::string_view s = stem(name);
  if (s.size() == name.size()) return false;
  std::string ext(name.substr(s.size() + 1));
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return std::ranges::find(kinds, ext) != kinds.end();
}

// Whether `other` goes with `file` in one folder: the same stem and another extension, or the
// file's whole name and ".xmp".
bool goes_with(std::string_view other, std::string_view file) {
  if (other == file) return false;
  if (other.size() == file.size() + 4 && other.starts_with(file) && ends_xmp(other)) return true;
  return stem(other) == stem(file) && stem(other).size() < other.size();
}

// A companion's new name after its file's: the whole-name kind follows the file's new name, the
// other kind its new stem.
std::string companion_name(std::string_view companion, std::string_view file, std::string_view new_file) {
  const bool whole = companion.size() == file.size() + 4 && companion.starts_with(file);
  const std::string_view old_part = whole ? file : stem(file), new_part = whole ? new_file : stem(new_file);
  return std::string(new_part).append(companion.substr(old_part.size()));
}

bool name_problem(const Item& item) {
  return item.problem == Problem::Empty || item.problem == Problem::Illegal || item.problem == Problem::TooLong;
}

}  // namespace

GroupedPlan ungrouped(std::vector<Item> items) {
  GroupedPlan plan{std::move(items), {}};
  plan.lead.resize(plan.items.size());
  std::iota(plan.lead.begin(), plan.lead.end(), 0u);
  return plan;
}

std::vector<std::vector<SplitPath>> take_companions(std::vector<SplitPath>& files) {
  // The selected files of each folder by stem.
  std::unordered_map<KeptFolder, std::unordered_map<std::string_view, std::vector<size_t>>> by_stem;
  for (size_t i = 0; i < files.size(); ++i) by_stem[files[i].dir][stem(files[i].name())].push_back(i);
  auto selected_in = [&](const SplitPath& p, std::string_view s) -> const std::vector<size_t>* {
    auto dir = by_stem.find(p.dir);
    if (dir == by_stem.end()) return nullptr;
    auto it = dir->second.find(s);
    return it == dir->second.end() ? nullptr : &it->second;
  };
  // A selected sidecar goes with the first other selected file it goes with that is no sidecar.
  std::vector<size_t> owner(files.size(), SIZE_MAX);
  for (size_t i = 0; i < files.size(); ++i) {
    const SplitPath& f = files[i];
    if (!sidecar_extension(f.name())) continue;
    for (std::string_view s : {stem(f.name()), stem(stem(f.name()))}) {
      const auto* with = selected_in(f, s);
      if (!with) continue;
      for (size_t j : *with)
        if (j != i && !sidecar_extension(files[j].name()) && goes_with(f.name(), files[j].name())) {
          owner[i] = j;
          break;
        }
      if (owner[i] != SIZE_MAX) break;
    }
  }
  std::vector<std::vector<SplitPath>> companions;
  std::vector<SplitPath> kept;
  std::vector<size_t> at(files.size(), SIZE_MAX);  // position among the kept files
  for (size_t i = 0; i < files.size(); ++i) {
    if (owner[i] != SIZE_MAX) continue;
    at[i] = kept.size();
    kept.push_back(files[i]);
  }
  companions.resize(kept.size());
  for (size_t i = 0; i < files.size(); ++i)
    if (owner[i] != SIZE_MAX) companions[at[owner[i]]].push_back(files[i]);

  // Companions on disk that were not selected: each goes with the first file it goes with. A
  // folder's entries are listed once and found by their stems: both kinds of companion have a
  // stem that is the file's stem or its whole name.
  struct Folder {
    platform::Entries entries;
    std::unordered_map<std::string_view, std::vector<uint32_t>> by_stem;
  };
  std::unordered_map<KeptFolder, std::optional<Folder>> listed;
  std::unordered_set<std::string> claimed;
  for (size_t k = 0; k < kept.size(); ++k) claimed.insert(kept[k].text());
  for (const auto& list : companions)
    for (const auto& c : list) claimed.insert(c.text());
  for (size_t k = 0; k < kept.size(); ++k) {
    const SplitPath& f = kept[k];
    if (!f.named()) continue;
    auto [it, fresh] = listed.try_emplace(f.dir);
    if (fresh) {
      if (auto entries = platform::list_dir(f.dir->empty() ? fs::path(".") : fs::path(*f.dir))) {
        Folder& folder = it->second.emplace(Folder{std::move(*entries), {}});
        for (uint32_t e = 0; e < folder.entries.size(); ++e)
          if (folder.entries.types[e] != platform::EntryType::Folder)
            folder.by_stem[stem(folder.entries.name(e))].push_back(e);
      }
    }
    if (!it->second) continue;
    const Folder& folder = *it->second;
    for (std::string_view s : {stem(f.name()), std::string_view(f.name())}) {
      auto hit = folder.by_stem.find(s);
      if (hit == folder.by_stem.end()) continue;
      for (uint32_t e : hit->second) {
        const std::string_view name = folder.entries.name(e);
        if (!goes_with(name, f.name())) continue;
        SplitPath c(f.dir, name);
        if (claimed.insert(c.text()).second) companions[k].push_back(c);
      }
      if (stem(f.name()) == f.name()) break;  // a name without an extension is its own stem
    }
  }
  for (auto& list : companions) std::ranges::sort(list, {}, [](const SplitPath& p) { return p.name(); });
  files = std::move(kept);
  return companions;
}

GroupedPlan with_companions(std::vector<Item> items, const std::vector<std::vector<SplitPath>>& companions,
                            const std::optional<OutDir>& out) {
  GroupedPlan plan;
  std::vector<std::optional<std::string>> names;
  for (size_t i = 0; i < items.size(); ++i) {
    const auto lead = static_cast<uint32_t>(plan.items.size());
    const SplitPath from = items[i].from, to = items[i].to;
    const bool named = !name_problem(items[i]) && from.named() && to.named();
    names.push_back(named ? std::optional<std::string>(to.name()) : std::nullopt);
    plan.items.push_back(std::move(items[i]));
    plan.lead.push_back(lead);
    for (const auto& c : companions[i]) {
      names.push_back(named ? std::optional(companion_name(c.name(), from.name(), to.name())) : std::nullopt);
      plan.items.push_back(Item{.from = c, .to = c});
      plan.lead.push_back(lead);
    }
  }
  std::vector<Item> checked = replan(plan.items, names, out);
  // A file whose own name is wrong keeps that problem; its companions stay as they are.
  for (size_t i = 0; i < checked.size(); ++i)
    if (!names[i] && plan.lead[i] == i) checked[i] = std::move(plan.items[i]);
  plan.items = std::move(checked);
  return plan;
}

}  // namespace vorl
