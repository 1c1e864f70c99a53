/*
 * Writes a plan as editable text and reads the edited text back into one optional name per item.
 * Both directions key a line by the escaped form of the item's source path, so reading needs the
 * same item list that was written, while the lines may come in another order. Lines that cannot be
 * matched or decoded are collected with a reason, and the writer can put them at the top of the
 * next text as comments.
 */
#include "lib/plan_text.h"

#include <unordered_map>

#include "base/path.h"

namespace vorl {

namespace {

// The new name as the preview shows it: the file name, or the whole path of a name that holds a
// "/" (one the plan marks Illegal), so that editing it shows what was planned.
std::string_view new_name(const Item& item, std::string& whole) {
  // The result points into the item or into `whole`, so it holds only until either changes.
  if (item.to.named() && item.problem != Problem::Illegal) return item.to.name();
  whole = item.to.text();
  std::string_view to = whole;
  // With the source folder "pics/", a target "pics/x/y.jpg" is shown as "x/y.jpg"; a target
  // outside that folder keeps its whole path.
  if (const std::string& dir = *item.from.dir; !dir.empty() && to.starts_with(dir)) to.remove_prefix(dir.size());
  return to;
}

}  // namespace

std::string problem_note(Problem p) {
  switch (p) {
    case Problem::Empty: return "[Empty] the new name is empty, or only an extension";
    case Problem::Illegal: return "[Illegal] a name cannot hold '/', ':' or control characters, or be . or ..";
    case Problem::TooLong: return "[TooLong] the new name is longer than 255 bytes";
    case Problem::Duplicate: return "[Duplicate] another file of the plan gets this name too";
    case Problem::Exists: return "[Exists] a file that is not renamed here already has this name";
  }
  return "";
}

std::string plan_text(const std::vector<Item>& items, const std::vector<std::string>& notes,
                      const std::vector<std::string>& unread) {
  std::string out =
      "# One line per file: its path, a tab, its new name. Change the new names, then save and quit.\n"
      "# A deleted line leaves its file as it is; lines that begin with # are ignored.\n"
      "# Names are escaped as in the preview: \\t tab, \\n line feed, \\\\ backslash, \\xff a byte.\n"
      "# To cancel, delete every line or quit the editor with an error (:cq in vi).\n";
  for (const auto& line : unread) out += "# not read: " + line + "\n";
  std::string whole;
  for (size_t i = 0; i < items.size(); ++i) {
    out += paths::shown(items[i].from.text());
    out += '\t';
    out += paths::shown(new_name(items[i], whole));
    out += '\n';
    // `notes` may be shorter than `items`, even empty; the "#" makes the reader skip the note.
    if (i < notes.size() && !notes[i].empty()) out += "#  ^ " + notes[i] + "\n";
  }
  return out;
}

ReadPlan read_plan_text(std::string_view text, const std::vector<Item>& items) {
  ReadPlan plan;
  plan.names.resize(items.size());
  // The items of each shown path, in plan order: a path given twice has two lines.
  std::unordered_map<std::string, std::vector<size_t>> by_path;
  // Filled from the last item, so that back() is the earliest one left: a path at items 2 and 5
  // gives {5, 2}, and its first line names item 2.
  for (size_t i = items.size(); i-- > 0;) by_path[paths::shown(items[i].from.text())].push_back(i);
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a line feed takes all the rest and ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);  // an editor's line ends, never a name's (shown escapes it)
    if (line.empty() || line.starts_with('#')) continue;
    ++plan.lines;
    auto unread = [&](std::string_view why) {
      plan.unread.push_back(paths::shown(line) + " (" + std::string(why) + ")");
    };
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos || line.find('\t', tab + 1) != std::string_view::npos) {
      unread("a line is a path, one tab and a new name");
      continue;
    }
    auto it = by_path.find(std::string(line.substr(0, tab)));
    if (it == by_path.end()) {
      unread("no file of the plan has this path");
      continue;
    }
    // A used-up path stays in the map with an empty list, which tells a repeated line from an
    // unknown path.
    if (it->second.empty()) {
      unread("a second line for the same file");
      continue;
    }
    auto name = paths::unshown(line.substr(tab + 1));
    if (!name) {
      unread("a backslash that stands for nothing; a backslash itself is \\\\");
      continue;
    }
    plan.names[it->second.back()] = std::move(*name);
    // Taken only once the name is decoded, so a line with a bad escape leaves its item to a later
    // line.
    it->second.pop_back();
  }
  return plan;
}

}  // namespace vorl
