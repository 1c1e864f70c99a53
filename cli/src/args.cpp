/*
 * Turns the argument vector into one Command in a single pass from left to right, writing settings
 * as options are met. Plain flags are matched first; the option table then decides whether a word
 * takes the next argument as its value or is a file. Helpers above the reader build failure
 * messages, and an empty message stands for a usage error. A later option overwrites what an
 * earlier one set, so order on the command line matters.
 */
#include "args.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "base/nearest.h"
#include "base/path.h"
#include "base/text.h"
#include "lib/folders.h"
#include "lib/presets.h"
#include "platform/fs.h"

namespace vorl::cli {

namespace {

// A recipe number: decimal digits with one optional leading "+", fitting 64 bits.
std::optional<uint64_t> recipe_number(std::string_view s) {
  // A lone "+" becomes empty here and is refused below; "++5" fails on its second sign.
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    // Tests before multiplying, because unsigned overflow would wrap silently. With n at
    // 1844674407370955161, a next digit 5 still fits (the result is UINT64_MAX), while 6 lowers
    // the limit to 1844674407370955160 and is refused.
    if (n > (UINT64_MAX - static_cast<uint64_t>(c - '0')) / 10) return std::nullopt;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  return n;
}

std::unexpected<Failure> fail(std::string message) { return std::unexpected(Failure{std::move(message)}); }

const OptionWord* option(std::string_view word) {
  for (const auto& o : kOptions)
    if (o.name == word) return &o;
  return nullptr;
}

// A file named on the command line that could not be read: the error, then which file and role.
std::unexpected<Failure> unreadable(const Error& e, std::string_view role, const char* path) {
  return fail(fmt::format("{}\nvorl: cannot read the {} {}", display(e), role, paths::shown(path)));
}

std::string unknown_option(std::string_view word) {
  std::vector<std::string_view> names;
  // Leaves out undo and list, so a mistyped option is only ever compared with words that begin
  // with a dash.
  for (const auto& o : kOptions)
    if (o.name.starts_with('-')) names.push_back(o.name);
  if (word == "-n" || word == "--dry-run" || word == "--preview")
    return fmt::format("unknown option {} (without --apply vorl only shows the preview)", word);
  // For "--out=dir" the part before "=" is a known option, so the hint spells out "--out dir".
  if (const size_t eq = word.find('='); eq != std::string_view::npos && option(word.substr(0, eq)))
    return fmt::format("unknown option {} (an option's value is the next word: {} {})", paths::shown(word),
                       word.substr(0, eq), paths::shown(word.substr(eq + 1)));
  if (auto guess = nearest(word, names)) return fmt::format("unknown option {} (did you mean {}?)", paths::shown(word), *guess);
  return fmt::format("unknown option {} (vorl --help lists the options; a file of that name goes after --)", paths::shown(word));
}

}  // namespace

std::expected<Command, Failure> read_args(int argc, char** argv) {
  Command cmd;
  RunSettings& s = cmd.settings;
  bool only_paths = false;  // after "--": a file called --apply or undo is just a file
  // Keeps the first unknown word until the loop ends, so a later --help still wins and a failing
  // option value is reported first.
  std::optional<std::string_view> unknown;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (only_paths) {
      s.files.emplace_back(argv[i]);
      continue;
    }
    if (a == "--") {
      only_paths = true;
      continue;
    }
    auto flag = [&](std::string_view name) { return a == name; };
    // These four modes return at once with fresh settings, dropping everything read so far.
    if (flag("-h") || flag("--help")) return Command{Mode::Help, {}};
    if (flag("--version")) return Command{Mode::Version, {}};
    if (flag("undo")) return Command{Mode::Undo, {}};
    if (flag("list")) return Command{Mode::List, {}};
    if (flag("-r") || flag("--recurse")) { s.recursive = true; continue; }
    if (flag("--hidden")) { s.hidden = true; continue; }
    if (flag("--copy")) { s.copy = true; continue; }
    if (flag("--auto-fix")) { s.auto_fix = true; continue; }
    if (flag("--skip-errors")) { s.skip_errors = true; continue; }
    if (flag("--apply")) { s.apply = true; continue; }
    if (flag("--folders")) { s.folders = true; continue; }
    if (flag("--sidecars")) { s.sidecars = true; continue; }
    if (flag("--edit")) { s.edit = true; continue; }
    if (flag("--history")) { cmd.mode = Mode::History; continue; }

    const OptionWord* o = option(a);
    if (!o || !o->takes_value) {
      // Every flag in kOptions must be handled above: one that is only in the table would land
      // here and be taken as a file without an error. A lone "-" also counts as a file.
      if (!o && a.size() > 1 && a[0] == '-' && !unknown && !platform::exists_nofollow(argv[i])) unknown = a;
      s.files.emplace_back(argv[i]);
      continue;
    }
    // The next word is taken as the value whatever it looks like: "--out --apply" sets the output
    // path to "--apply".
    if (i + 1 >= argc) return fail("");
    std::string_view v = argv[++i];

    if (a == "--out") {
      s.out = std::filesystem::path(argv[i]);
    } else if (a == "--csv") {
      auto bytes = platform::read_file(argv[i]);
      if (!bytes) return unreadable(bytes.error(), "CSV file", argv[i]);
      if (!text::is_utf8(*bytes)) return fail("stream did not contain valid UTF-8");
      s.csv = std::move(*bytes);
    } else if (a == "--preset") {
      auto dir = presets_dir();
      if (!dir) return fail(display(dir.error()));
      auto p = load_preset(*dir, std::string(v));
      // NotFound comes first so that a wrong preset name gets the hint about vorl list, not the
      // message about an unreadable file.
      if (!p && p.error().kind == ErrKind::NotFound)
        return fail(fmt::format("{}\nvorl: no preset {} in {} (vorl list shows the saved ones)", display(p.error()),
                                paths::shown(v), paths::show(*dir)));
      if (!p && p.error().code != 0) return unreadable(p.error(), "preset", (*dir / (std::string(v) + ".json")).c_str());
      if (!p) return fail(display(p.error()));
      // Replaces the steps of an earlier option instead of adding to them; the sort order changes
      // only if the preset carries one.
      s.steps = std::move(p->steps);
      if (p->sort) std::tie(s.sort, s.reverse) = *p->sort;
    } else if (a == "--recipe") {
      auto n = recipe_number(v);
      if (!n) return fail("");
      // Recipes count from 0, so a number equal to the count is already out of range.
      if (*n >= recipe_count()) return fail("no such recipe");
      s.steps = recipe(*n).steps;
    } else if (a == "--steps") {
      auto bytes = platform::read_file(argv[i]);
      if (!bytes) return unreadable(bytes.error(), "steps file", argv[i]);
      auto p = parse_preset(*bytes);
      if (!p) return fail(display(p.error()));
      s.steps = std::move(p->steps);
      if (p->sort) std::tie(s.sort, s.reverse) = *p->sort;
    } else if (a == "--json") {
      auto p = parse_preset(v);
      if (!p) return fail(display(p.error()));
      s.steps = std::move(p->steps);
    } else if (a == "--undo") {
      cmd.mode = Mode::UndoBatch;
      s.undo_id = v;
    } else if (a == "--format") {
      if (v != "json" && v != "text") return fail(fmt::format("unknown format: {} (json or text)", paths::shown(v)));
      s.format = v == "json" ? Format::Json : Format::Text;
    } else {  // --filter, --regex
      auto f = parse_filter(v, a == "--regex");
      if (!f) return fail(f.error());
      s.filter = std::move(*f);
    }
  }
  if (unknown) return fail(unknown_option(*unknown));
  return cmd;
}

}  // namespace vorl::cli
