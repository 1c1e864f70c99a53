// vorl: batch renaming from the command line. Reads the arguments, runs one of the four modes
// (help, list, undo, rename) and turns errors into a message and status 1.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "args.h"
#include "editor.h"
#include "file_list.h"
#include "json_lines.h"
#include "progress.h"
#include "base/library.h"
#include "base/nearest.h"
#include "base/path.h"
#include "base/text.h"
#include "content/cache.h"
#include "content/describe.h"
#include "lib/batches.h"
#include "lib/csv.h"
#include "lib/execute.h"
#include "lib/fix.h"
#include "lib/folders.h"
#include "lib/journal.h"
#include "lib/pending.h"
#include "lib/plan.h"
#include "lib/presets.h"
#include "lib/replan.h"
#include "lib/select.h"
#include "lib/spread.h"
#include "lib/undo.h"
#include "meta/template.h"
#include "platform/fs.h"
#include "platform/home.h"
#include "platform/memory.h"

namespace vorl::cli {

namespace {

void write(FILE* f, std::string_view s) { std::fwrite(s.data(), 1, s.size(), f); }

// The one way a run ends in failure: the message and a newline on standard error, status 1.
int die(std::string_view message) {
  std::fflush(stdout);
  write(stderr, message);
  write(stderr, "\n");
  return 1;
}

int usage_error() { return die(kUsage); }

// Pads with blanks to a width counted in characters.
std::string pad(std::string_view s, size_t width) {
  std::string out(s);
  for (size_t n = text::length(s); n < width; ++n) out.push_back(' ');
  return out;
}

int list_mode() {
  std::string out;
  auto presets = presets_dir();
  if (presets)
    for (const auto& name : list_presets(*presets)) out += "preset  " + paths::shown(name) + "\n";
  auto all = recipes();
  for (size_t i = 0; i < all.size(); ++i)
    out += "recipe  " + pad(std::to_string(i), 2) + " " + pad(all[i].name, 28) + " " + all[i].example + "\n";
  write(stdout, out);
  if (!presets) {
    std::fflush(stdout);
    write(stderr, display(presets.error()) + "\n");
  }
  return 0;
}

// Files that could not go back under their old names: another file has taken the name since.
std::string numbered_lines(const std::vector<Pair>& numbered) {
  std::string out;
  for (const auto& [old, at] : numbered) {
    out += fmt::format("{} is taken; the file is at {}\n", paths::show(old.path()), paths::show(at.path()));
  }
  return out;
}

// A journal moves files and sets dates wherever it says: only one that nobody else could have
// written is carried out. Checks the history folder and the folders above it up to Library
// (whoever can rename one of them can put another history in its place).
Result<fs::path> private_history() {
  auto history = history_dir();
  if (!history) return history;
  fs::path folder = *history;
  for (int up = 0; up < 4; ++up, folder = folder.parent_path())
    if (platform::exists_nofollow(folder))
      if (auto r = platform::check_private(folder); !r) return std::unexpected(r.error());
  return history;
}

// What undo could not put back under its old name, and the dates it could not set.
std::string restored_lines(const Restored& r) {
  std::string err = numbered_lines(r.numbered);
  for (const auto& p : r.missing) err += fmt::format("not found: {}\n", paths::show(p));
  for (const auto& [path, why] : r.undated) err += fmt::format("dates not set: {}: {}\n", paths::show(path), why);
  return err;
}

void print_restored(const Restored& r) { write(stderr, restored_lines(r)); }

// An undo that could not bring every file back: its journal stays, rewritten to those files.
int undo_incomplete(const Restored& r) {
  return die(restored_lines(r) + "not every file is back; the batch stays in the history for another `vorl undo`");
}

// A batch names its files as they were given, mostly relative to the folder it ran in: run from
// elsewhere, undo finds none of them.
std::string undo_elsewhere(const fs::path& journal) {
  auto j = read_journal(journal);
  if (!j || j->pairs.empty()) return "";
  const fs::path first = j->pairs.front().second.path();
  if (first.is_absolute() || platform::exists_nofollow(first)) return "";
  return fmt::format("\nvorl: the batch named its files from the folder it ran in, and {} is not here: run vorl undo "
                     "from that folder",
                     paths::show(first));
}

// Undoes the batch of one journal: "undone" (or the JSON report) once every file is back, else the
// files that are not, with the journal kept for another try.
int undo_journal(const fs::path& journal, Format format) {
  auto r = undo(journal);
  if (!r) return die(display(r.error()) + undo_elsewhere(journal));
  if (format == Format::Json) {
    nlohmann::ordered_json numbered = nlohmann::ordered_json::array(), missing = nlohmann::ordered_json::array();
    for (const auto& [old, at] : r->numbered) numbered.push_back({{"name", old.text()}, {"at", at.text()}});
    for (const auto& p : r->missing) missing.push_back(p.native());
    write(stdout, json_line(json_report("undo", {{"batch", journal.stem().native()}, {"applied", true},
                                                 {"complete", r->complete()}, {"numbered", numbered}, {"missing", missing}})));
  } else if (r->complete()) {
    write(stdout, "undone\n");
  }
  if (!r->complete()) return undo_incomplete(*r);
  std::fflush(stdout);
  print_restored(*r);
  return 0;
}

int undo_mode() {
  auto history = private_history();
  if (!history) return die(display(history.error()));
  auto journal = next_to_undo(*history);
  if (!journal) return die("nothing to undo");
  if (auto r = platform::check_private(*journal); !r) return die(display(r.error()));
  return undo_journal(*journal, Format::Text);
}

// Colour only for a person at a terminal that shows it, who has not asked for none (NO_COLOR set
// and not empty).
bool colour() {
  static const bool on = [] {
    const char* no = std::getenv("NO_COLOR");
    return ::isatty(STDOUT_FILENO) == 1 && !(no && *no) && !dumb_terminal();
  }();
  return on;
}

// What the preview shows as the new name: the destination's file name, or the whole path with an
// output folder. An illegal name (one holding "/", or "." or "..") is shown whole, as planned:
// its last component alone would hide why it is illegal.
std::string shown_target(const Item& item, bool with_out) {
  if (with_out) return paths::show(item.to.path());
  if (item.problem == Problem::Empty && !item.to.named()) return "";  // not the folder's name
  if (item.problem != Problem::Illegal)
    return item.to.named() ? paths::shown(item.to.name()) : paths::shown(paths::file_name(item.to.path()).value_or(""));
  const std::string whole = item.to.text();
  std::string_view to = whole;
  auto dir = paths::parent(item.from.path());
  if (dir && !dir->empty()) {
    std::string prefix = dir->native();
    if (prefix.back() != '/') prefix.push_back('/');
    if (to.starts_with(prefix)) to.remove_prefix(prefix.size());
  }
  return paths::shown(to);
}

// A batch whose process died leaves its record unlocked beside its journal.
void warn_if_unfinished() {
  auto history = history_dir();
  if (!history) return;
  for (const auto& record : dead_batches(*history)) {
    if (!platform::exists_nofollow(journal_of(record))) continue;
    write(stderr, fmt::format("vorl: a batch was cut short ({}); run `vorl undo` to put its files back\n",
                              paths::file_name_text(journal_of(record))));
    return;
  }
}

// lead, when given: the position of the file that each item goes with (a companion's file).
void print_preview(const std::vector<Item>& items, bool with_out, Format format,
                   const std::vector<uint32_t>* lead = nullptr) {
  if (format == Format::Json) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
      const bool companion = lead && (*lead)[i] != i;
      out += json_line(json_item(items[i], companion ? &items[(*lead)[i]].from : nullptr));
    }
    write(stdout, out);
    return;
  }
  const bool c = colour();
  const char* arrow = c ? " \x1b[36m->\x1b[0m " : " -> ";
  // Lines are made in pieces of a few thousand items, a round of pieces side by side on all cores
  // (when oneTBB runs), each piece into a buffer of its own that the next round reuses; then the
  // round's buffers are written in order. Each fresh page of memory costs a fault, so the buffers
  // are never more than a round's worth.
  constexpr size_t kPiece = 2048, kRound = 16;
  std::vector<std::string> out(kRound);
  // Room taken here: the first memory that another thread takes comes fresh from a heap of its own.
  if (items.size() > kPiece)
    for (std::string& o : out) o.reserve(kPiece * 64);
  for (size_t round = 0; round < items.size(); round += kPiece * kRound) {
    const size_t pieces = std::min(kRound, (items.size() - round + kPiece - 1) / kPiece);
    spread(pieces, [&](size_t first, size_t last) {
      for (size_t k = first; k < last; ++k) {
        std::string& o = out[k];
        o.clear();
        // A path's folder part and name are escaped apart (no sequence spans the "/"), each folder once.
        std::optional<KeptFolder> dir;
        std::string dir_shown;
        for (size_t i = round + k * kPiece; i < std::min(items.size(), round + (k + 1) * kPiece); ++i) {
          const Item& item = items[i];
          if (item.from.dir != dir) dir = item.from.dir, dir_shown = paths::shown(*item.from.dir);
          o += dir_shown;
          o += paths::shown(item.from.name());
          o += arrow;
          o += shown_target(item, with_out);
          if (item.problem) {
            o += c ? "  \x1b[1;31m[" : "  [";
            o += problem_name(*item.problem);
            o += c ? "]\x1b[0m" : "]";
          }
          o += '\n';
        }
      }
    });
    for (size_t k = 0; k < pieces; ++k) write(stdout, out[k]);
  }
}

nlohmann::ordered_json batch_id(const std::optional<fs::path>& journal) {
  if (!journal) return nullptr;
  return journal->stem().native();
}

// --history: the applied batches, newest first.
int history_mode(Format format) {
  auto history = history_dir();
  if (!history) return die(display(history.error()));
  const std::vector<Batch> all = batches(*history);
  std::string out;
  for (const auto& b : all) {
    if (format == Format::Json) {
      out += json_line(json_batch(b));
      continue;
    }
    if (b.unreadable) {
      out += fmt::format("{}  unreadable journal\n", paths::shown(b.id));
      continue;
    }
    const std::string did = fmt::format("{}", fmt::join(deeds(b), ", "));
    const std::string folder = !b.folder ? "-" : b.folder->empty() ? "." : paths::show(*b.folder);
    out += fmt::format("{}  {}  {} file{}  {}  {}{}\n", paths::shown(b.id), b.when, b.files, b.files == 1 ? "" : "s",
                       folder, did, b.cut_short ? "  cut short" : "");
  }
  if (format == Format::Json) out += json_line(json_report("history", {{"batches", all.size()}}));
  write(stdout, out);
  return 0;
}

// --undo ID: the preview of undoing that batch, and with --apply the undo itself.
int undo_batch_mode(const RunSettings& s) {
  auto history = private_history();
  if (!history) return die(display(history.error()));
  auto journal = find_batch(*history, s.undo_id);
  if (!journal) return die(display(journal.error()));
  if (auto r = platform::check_private(*journal); !r) return die(display(r.error()));
  auto plan = plan_undo(*history, *journal);
  if (!plan) return die(display(plan.error()));
  if (!plan->later.empty()) {
    std::string err = fmt::format("batch {} moved these files again since; undo it first:", paths::shown(plan->later));
    for (const auto& p : plan->blocked) err += "\n  " + paths::show(p);
    return die(err);
  }
  // Files that go back into another folder are shown by their whole path.
  const bool whole = std::ranges::any_of(plan->items, [](const Item& i) { return i.from.dir != i.to.dir; });
  print_preview(plan->items, whole, s.format);
  const std::string id = journal->stem().native();
  if (!s.apply) {
    if (s.format == Format::Json) write(stdout, json_line(json_report("undo", {{"batch", id}, {"applied", false}})));
    return 0;
  }
  std::fflush(stdout);
  return undo_journal(*journal, s.format);
}

// Whether `dir` can be written, or made where it is missing (by the nearest folder above it).
bool can_write(fs::path dir) {
  while (!platform::exists_nofollow(dir) && dir.has_relative_path()) dir = dir.parent_path();
  return ::access(dir.c_str(), W_OK | X_OK) == 0;
}

// After a batch failed for a file that is not there: which of the sources are missing (paths from
// standard input are not looked at before, a million of them would cost a second).
std::string missing_sources(const std::vector<Item>& items) {
  std::string out;
  size_t n = 0;
  for (const auto& item : items)
    if (!platform::exists_nofollow(item.from.path()) && ++n <= 5) out += "\nvorl: not found: " + paths::show(item.from.path());
  if (n > 5) out += fmt::format("\nvorl: and {} more not found", n - 5);
  return n == 0 ? "" : out + "\nvorl: correct the list, or add --skip-errors to rename the rest";
}

// Why a file with a problem is left as it is under --skip-errors.
const char* problem_text(Problem p) {
  switch (p) {
    case Problem::Empty: return "the new name is empty";
    case Problem::Illegal: return "the new name holds a character a name cannot have";
    case Problem::TooLong: return "the new name is longer than 255 bytes";
    case Problem::Duplicate: return "another file is to get the same name";
    case Problem::Exists: return "a file of the new name is already there";
  }
  return "";
}

// The way forward from a plan with problems, or nothing when it has none.
std::string problems_hint(const std::vector<Item>& items, const RunSettings& s) {
  size_t n = 0;
  bool taken = false;
  for (const auto& item : items)
    if (item.problem) ++n, taken = taken || *item.problem == Problem::Duplicate || *item.problem == Problem::Exists;
  if (n == 0) return "";
  if (s.skip_errors) return fmt::format("vorl: {} file(s) with problems are left as they are (--skip-errors)", n);
  return fmt::format("vorl: {} file(s) have problems: {}--skip-errors leaves them as they are and renames the rest", n,
                     taken && !s.auto_fix ? "--auto-fix numbers duplicate names; " : "");
}

// Paths named on the command line that name nothing (a glob that matched nothing stays as typed) or
// are folders that cannot be read: each is said on standard error and taken out of the list.
std::vector<std::pair<fs::path, std::string>> take_out_unusable(std::vector<fs::path>& files) {
  std::vector<std::pair<fs::path, std::string>> out;
  std::erase_if(files, [&](const fs::path& p) {
    if (p == "-") return false;
    const char* why = !platform::exists_nofollow(p) ? "no such file or folder"
                      : platform::is_dir(p) && ::access(p.c_str(), R_OK | X_OK) != 0 ? "cannot read the folder"
                                                                                       : nullptr;
    if (why) out.emplace_back(p, why);
    return why != nullptr;
  });
  std::string err;
  for (const auto& [p, why] : out) err += fmt::format("vorl: {}: {}\n", paths::show(p), why);
  write(stderr, err);
  return out;
}

int rename_run(RunSettings& s) {
  if (!s.steps && (s.csv || s.edit)) s.steps.emplace();
  if (s.files.empty() || !s.steps) return usage_error();
  if (s.copy && !s.out) return die("--copy needs --out DIR");
  if (s.out && !platform::is_dir(*s.out)) return die(fmt::format("{} isn't a folder", paths::show(*s.out)));

  auto left = take_out_unusable(s.files);

  Ticker ticker;
  std::atomic<size_t> listed = 0, made = 0, done = 0;
  const std::atomic<bool> cancel = false;
  ticker.phase("files listed", &listed, 0);
  Listings listings;
  auto files = expand_with(with_stdin_files(s.files), {.recursive = s.recursive, .hidden = s.hidden, .folders = s.folders}, listed, cancel,
                           &listings);
  const size_t collected = files.size();
  if (s.filter) std::erase_if(files, [&](const SplitPath& p) { return !s.filter->matches(p.path()); });
  std::string warnings;
  if (s.filter && files.empty() && collected > 0)
    warnings += fmt::format("vorl: the filter keeps none of the {} file(s)\n", collected);
  if (s.csv)
    for (auto [line, n] : odd_rows(*s.csv))
      warnings += n == 1 ? fmt::format("vorl: CSV line {} has one field, not old,new: it is not used\n", line)
                         : fmt::format("vorl: CSV line {} has {} fields: only old,new (the first two) are used\n", line, n);
  sort_files(files, s.sort, s.reverse);
  // Folders with their subfolders: each one is renamed before the folder that holds it.
  if (s.folders && s.recursive)
    std::ranges::stable_sort(files, std::greater<>(), [](const SplitPath& p) { return paths::depth(p.path()); });
  std::vector<std::vector<SplitPath>> companions;
  if (s.sidecars) companions = take_companions(files);
  NameMap names = s.csv ? csv_names(*s.csv, files) : NameMap{};
  std::optional<OutDir> out;
  if (s.out) out = OutDir{*s.out, s.copy};
  Pipeline pipeline = prepare(std::move(*s.steps));
  if (auto support = platform::support_dir()) content::use_support_dir(*support);
  ticker.phase("files read", &made, files.size());
  auto planned = preview_to(std::move(files), pipeline, names, out, &made, &listings);
  Listings().swap(listings);
  if (s.auto_fix) resolve_conflicts_for(planned, s.copy);
  auto group = [&](std::vector<Item> selected) {
    return s.sidecars ? with_companions(std::move(selected), companions, out) : ungrouped(std::move(selected));
  };
  GroupedPlan plan = group(std::move(planned));
  ticker.clear();
  if (s.edit) {
    const bool stdin_taken = std::ranges::find(s.files, "-") != s.files.end();
    auto edited = edit_plan(plan, [&](const std::vector<Item>& lines, const auto& names) {
      return group(replan(lines, names, out));
    }, stdin_taken);
    if (!edited) return die(edited.error());
    plan = std::move(*edited);
  }
  std::vector<Item>& items = plan.items;
  std::string failed = std::move(warnings);
  for (const auto& name : meta::unknown_tokens()) {
    auto guess = nearest(name, meta::token_names());
    failed += fmt::format("vorl: {{{}}} is no token and stays in the names as written{}\n", name,
                          guess ? fmt::format(" (did you mean {{{}}}?)", *guess) : " (man vorl lists the tokens)");
  }
  for (const auto& line : library::failures()) {
    failed += line + "\n";
    if (line.starts_with("plugin vision ")) failed += "vorl: install the vorl-content package to name images by what they show\n";
  }
  write(stderr, failed);
  print_preview(items, s.out.has_value(), s.format, &plan.lead);
  // A cache that cannot be written only costs the next run time, so this run goes on regardless.
  (void)content::save_cache();
  if (auto lines = content::notices(); !lines.empty()) {
    std::fflush(stdout);
    for (const std::string& line : lines) write(stderr, line + "\n");
  }
  const std::string hint = problems_hint(items, s);
  if (!s.apply) {
    if (s.format == Format::Json) {
      const auto problems = std::ranges::count_if(items, [](const Item& i) { return i.problem.has_value(); });
      write(stdout, json_line(json_report("preview", {{"files", items.size()}, {"problems", problems}})));
    }
    std::fflush(stdout);
    write(stderr, hint.empty() ? hint : hint + "\n");
    return 0;
  }
  if (!left.empty() && !s.skip_errors)
    return die(fmt::format("{} path(s) not found or not readable; nothing renamed\nvorl: correct them, or add "
                           "--skip-errors to rename the rest",
                           left.size()));
  if (s.skip_errors) {
    // A file and its companions stay together: a problem in one leaves them all as they are.
    std::vector<uint8_t> held(items.size());
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].problem) held[plan.lead[i]] = 1;
    std::vector<Item> kept;
    for (size_t i = 0; i < items.size(); ++i) {
      if (!held[plan.lead[i]]) kept.push_back(std::move(items[i]));
      else left.emplace_back(items[i].from.path(), items[i].problem ? problem_text(*items[i].problem) : "a file it goes with has a problem");
    }
    items = std::move(kept);
  }

  std::fflush(stdout);
  auto history = history_dir();
  if (!history) return die(display(history.error()));
  ticker.phase(s.copy ? "files copied" : "files renamed", &done, items.size());
  // Ctrl-C or SIGTERM from here on stops the batch cleanly instead of killing it half-way.
  platform::stop_on_signals();
  auto report = rename_with(items, *history, {.progress = &done, .copy = s.copy, .skip_errors = s.skip_errors});
  ticker.clear();
  // The usual status of a program stopped by a signal.
  const int stopped_by = platform::stop_signal();
  auto status = [&](int otherwise) { return stopped_by != 0 ? 128 + stopped_by : otherwise; };
  if (!report) {
    std::string err = display(report.error());
    if (!report.error().numbered.empty()) err += "\n" + numbered_lines(report.error().numbered);
    if (report.error().needs_undo) err += "\nsome files are not back under their names: run `vorl undo`";
    if (report.error().kind == RenameError::Conflicts) err += "\n" + hint;
    if (report.error().kind == RenameError::Io && report.error().io.kind == ErrKind::NotFound)
      err += missing_sources(items);
    if (report.error().kind == RenameError::Io && !can_write(*history))
      err += fmt::format("\nvorl: the history folder {} cannot be written, so no batch can be kept for undo: run "
                         "with a HOME you can write to",
                         paths::show(*history));
    while (err.ends_with('\n')) err.pop_back();
    return status(die(err));
  }
  // What was left out before the batch comes first, in the order it was found.
  report->skipped.insert(report->skipped.begin(), left.begin(), left.end());
  if (s.format == Format::Json) {
    nlohmann::ordered_json skipped = nlohmann::ordered_json::array();
    for (const auto& [path, why] : report->skipped) skipped.push_back({{"path", path.native()}, {"reason", why}});
    write(stdout, json_line(json_report("apply", {{"action", s.copy ? "copied" : "renamed"},
                                                  {"files", report->renamed.size()},
                                                  {"dated", report->dated},
                                                  {"skipped", skipped},
                                                  {"batch", batch_id(report->journal)}})));
  } else if (!report->journal && report->skipped.empty() && !report->stopped) {
    write(stdout, "nothing to rename\n");
  } else {
    std::string line = fmt::format("{} {}", s.copy ? "copied" : "renamed", report->renamed.size());
    if (report->dated > 0) line += fmt::format(", set dates on {}", report->dated);
    write(stdout, line + "\n");
  }
  std::fflush(stdout);
  std::string err;
  for (const auto& [path, why] : report->skipped) err += fmt::format("skipped {}: {}\n", paths::show(path), why);
  if (report->stopped) err += "stopped: the files not renamed yet are under their old names\n";
  else if (stopped_by != 0) err += "stopped after the batch was done\n";
  write(stderr, err);
  return status(0);
}

}  // namespace

}  // namespace vorl::cli

int main(int argc, char** argv) {
  using namespace vorl::cli;
  vorl::platform::prefer_huge_pages();
  auto cmd = read_args(argc, argv);
  if (!cmd) return cmd.error().message.empty() ? usage_error() : die(cmd.error().message);
  // The fixed texts print without looking for a cut-short batch: finding the support folder and
  // listing the history touch a dozen pages of the core, a tenth of what --version costs.
  if (cmd->mode != Mode::Undo && cmd->mode != Mode::Help && cmd->mode != Mode::Version) warn_if_unfinished();
  switch (cmd->mode) {
    case Mode::Help:
      write(stdout, std::string(kUsage) + "\n");
      return 0;
    case Mode::Version:
      write(stdout, "vorl " VORL_VERSION "\n");
      return 0;
    case Mode::List: return list_mode();
    case Mode::Undo: return undo_mode();
    case Mode::Rename: {
      const int result = rename_run(cmd->settings);
      vorl::finish_spreading();
      return result;
    }
    case Mode::History: return history_mode(cmd->settings.format);
    case Mode::UndoBatch: return undo_batch_mode(cmd->settings);
  }
  return 0;
}
