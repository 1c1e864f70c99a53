#include "lib/csv.h"

#include "base/path.h"
#include "base/text.h"

namespace vorl {

namespace {

// One line into fields: commas and tabs separate outside quotes; a quote anywhere opens quotes,
// a doubled quote inside them is one quote, and a quote left open ends with the line.
std::vector<std::string> fields(std::string_view line) {
  std::vector<std::string> out(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c != '"') {
        out.back().push_back(c);
      } else if (i + 1 < line.size() && line[i + 1] == '"') {
        out.back().push_back('"');
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',' || c == '\t') {
      out.emplace_back();
    } else {
      out.back().push_back(c);
    }
  }
  return out;
}

// Each line without its line end, split into fields, with its number (from 1).
template <class F>
void for_each_row(std::string_view text, F&& row) {
  for (size_t number = 1; !text.empty(); ++number) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    while (line.ends_with('\r')) line.remove_suffix(1);
    row(number, line, fields(line));
  }
}

}  // namespace

std::vector<std::pair<size_t, size_t>> odd_rows(std::string_view text) {
  std::vector<std::pair<size_t, size_t>> out;
  for_each_row(text, [&](size_t number, std::string_view line, const std::vector<std::string>& f) {
    if (f.size() != 2 && !text::trim(line).empty()) out.emplace_back(number, f.size());
  });
  return out;
}

NameMap csv_names(std::string_view text, const std::vector<SplitPath>& files) {
  std::unordered_map<std::string, std::string> table;  // old text -> new name
  for_each_row(text, [&](size_t, std::string_view, const std::vector<std::string>& f) {
    if (f.size() < 2) return;
    auto name = paths::file_name(std::filesystem::path(std::string(text::trim(f[1]))));
    if (!name) return;
    table.insert_or_assign(std::string(text::trim(f[0])), std::move(*name));
  });

  NameMap out;
  if (table.empty()) return out;
  for (const auto& file : files) {
    const std::filesystem::path p = file.path();
    const std::string name = paths::file_name_text(p);
    if (name.empty()) continue;
    auto it = table.find(paths::lossy(p));
    if (it == table.end()) it = table.find(name);
    if (it != table.end()) out.insert_or_assign(paths::normal(p), it->second);
  }
  return out;
}

}  // namespace vorl
