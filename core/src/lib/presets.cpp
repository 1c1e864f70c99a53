/*
 * Supplies step lists from two sources: a table compiled into the program and JSON files in a
 * folder the caller names. Both go through parse_preset, so a built-in recipe is written in the
 * same format as a saved file. Table entries stay as plain text until they are asked for, and are
 * read anew on each request. On the saved side, list_presets gives names without their extension,
 * and load_preset puts ".json" back to find the file. Nothing is cached or shared between calls,
 * so a changed file is seen on the next load.
 */
#include "lib/presets.h"

#include <algorithm>

#include "base/path.h"
#include "base/text.h"
#include "platform/fs.h"

namespace vorl {

namespace {

// Holds only pointers to string literals, which lets the whole table be constexpr. The strings and
// steps a caller can own are made in recipe().
struct RecipeText {
  const char* name;
  // Text for people to read, never parsed. Most entries show a name before and after, but it may
  // be any phrase, as in "fixes dates, keeps names".
  const char* example;
  // The entries are raw strings, so backslashes reach the JSON reader untouched and JSON's own
  // escaping still applies: \\s* in the table becomes \s* in the regex step's pattern.
  const char* steps;  // a steps file, read like any other
};

// The built-in recipes, numbered from 0 in this order.
constexpr RecipeText kRecipes[] = {
    {"Fix .JPG to .jpg", "IMG_4012.JPG → IMG_4012.jpg", R"([{"type": "extension", "mode": "Lower"}])"},
    {"Date-prefix photos", "beach.jpg → 2026-09-27 beach.jpg",
     R"([{"type": "date", "source": "Created", "format": "%Y-%m-%d", "pos": "Prefix", "sep": " "}])"},
    {"Camera numbers to Photo 001", "DSC_0981.jpg → Photo 001.jpg",
     R"([{"type": "set_name", "text": "Photo"},
         {"type": "number", "start": 1, "step": 1, "pad": 3, "pos": "Suffix", "sep": " "}])"},
    {"Clean up messy names", "My File (final)!.pdf → my_file_final.pdf",
     R"([{"type": "remove", "first": 0, "last": 0, "digits": false, "symbols": true, "trim": true, "double_spaces": true},
         {"type": "replace", "find": " ", "with": "_", "case_sensitive": true},
         {"type": "case", "mode": "Lower"}])"},
    {"Spaces to underscores", "my photo.jpg → my_photo.jpg",
     R"([{"type": "replace", "find": " ", "with": "_", "case_sensitive": true}])"},
    {"Underscores to spaces", "my_photo.jpg → my photo.jpg",
     R"([{"type": "replace", "find": "_", "with": " ", "case_sensitive": true}])"},
    {"Title Case names", "the old man.txt → The Old Man.txt", R"([{"type": "case", "mode": "Title"}])"},
    {"Strip camera prefix", "IMG_4012.jpg → 4012.jpg",
     R"([{"type": "regex", "pattern": "^(DSCN|DSCF|DSC|IMG|PXL|VID|MVI)_?", "with": ""}])"},
    {"Folder name + number", "Trip/IMG_1.jpg → Trip 001.jpg",
     R"([{"type": "set_name", "text": ""},
         {"type": "parent", "levels": 1, "pos": "Prefix", "sep": ""},
         {"type": "number", "start": 1, "step": 1, "pad": 3, "pos": "Suffix", "sep": " "}])"},
    {"Date + number", "a.jpg → 2026-09-27_001.jpg",
     R"([{"type": "set_name", "text": ""},
         {"type": "date", "source": "Created", "format": "%Y-%m-%d", "pos": "Prefix", "sep": ""},
         {"type": "number", "start": 1, "step": 1, "pad": 3, "pos": "Suffix", "sep": "_"}])"},
    {"Web-safe names", "Café Menü (v2).pdf → cafe-menu-v2.pdf",
     R"([{"type": "remove", "first": 0, "last": 0, "digits": false, "symbols": true, "trim": true, "accents": true, "double_spaces": true},
         {"type": "replace", "find": " ", "with": "-", "case_sensitive": true},
         {"type": "case", "mode": "Lower"},
         {"type": "extension", "mode": "Lower"}])"},
    {"Windows-safe names", "Q&A: why?.txt → Q&A why.txt",
     R"([{"type": "remove", "first": 0, "last": 0, "digits": false, "symbols": false, "trim": true, "windows_safe": true, "double_spaces": true}])"},
    {"lowercase everything", "Report.PDF → report.pdf",
     R"([{"type": "case", "mode": "Lower"}, {"type": "extension", "mode": "Lower"}])"},
    {"UPPERCASE names", "invoice 12.pdf → INVOICE 12.pdf", R"([{"type": "case", "mode": "Upper"}])"},
    {"Sentence case", "THE OLD MAN.txt → The old man.txt", R"([{"type": "case", "mode": "Sentence"}])"},
    {"Dots to spaces", "My.Movie.2020.mkv → My Movie 2020.mkv",
     R"([{"type": "replace", "find": ".", "with": " ", "case_sensitive": true}])"},
    {"Dashes to spaces", "my-great-file.txt → my great file.txt",
     R"([{"type": "replace", "find": "-", "with": " ", "case_sensitive": true}])"},
    {"Remove numbers", "Track 01 Intro.mp3 → Track Intro.mp3",
     R"([{"type": "remove", "first": 0, "last": 0, "digits": true, "symbols": false, "trim": true, "double_spaces": true}])"},
    {"Remove (bracketed) text", "Song (Remastered) [HD].mp3 → Song.mp3",
     R"([{"type": "regex", "pattern": "\\s*[\\(\\[][^\\)\\]]*[\\)\\]]", "with": ""}])"},
    {"Last, First → First Last", "Doe, Jane.pdf → Jane Doe.pdf",
     R"([{"type": "regex", "pattern": "^(.+?),\\s*(.+)$", "with": "$2 $1"}])"},
    {"Add today's date", "notes.txt → notes 2026-09-27.txt",
     R"([{"type": "date", "source": "Today", "format": "%Y-%m-%d", "pos": "Suffix", "sep": " "}])"},
    {"Modified date prefix", "draft.docx → 2026-09-01 draft.docx",
     R"([{"type": "date", "source": "Modified", "format": "%Y-%m-%d", "pos": "Prefix", "sep": " "}])"},
    {"Sequence 01, 02, 03", "anything.jpg → 01.jpg",
     R"([{"type": "set_name", "text": ""},
         {"type": "number", "start": 1, "step": 1, "pad": 2, "pos": "Prefix", "sep": ""}])"},
    {"Photo date taken + camera", "IMG_4012.jpg → 2026-09-27 14.03.11 iPhone 15.jpg",
     R"([{"type": "set_name", "text": "{taken:%Y-%m-%d %H.%M.%S}[ {model}]"}])"},
    {"Photo size suffix", "banner.png → banner 1920x1080.png",
     R"([{"type": "add", "text": "[ {width}x{height}]", "pos": "Suffix"}])"},
    {"Artist - Title", "track01.mp3 → Velmo Drax - One More Time.mp3",
     R"([{"type": "set_name", "text": "[{artist} - ]{title}"}])"},
    {"Track. Title", "track01.mp3 → 01. One More Time.mp3",
     R"([{"type": "set_name", "text": "[{track:02}. ]{title}"}])"},
    {"Artist - Album - Track Title", "x.flac → Orvel - Moon Safari - 03 Kelly.flac",
     R"([{"type": "set_name", "text": "[{artist} - ][{album} - ][{track:02} ]{title}"}])"},
    {"Video length suffix", "clip.mov → clip (3m05s).mov",
     R"([{"type": "add", "text": "[ ({duration})]", "pos": "Suffix"}])"},
    {"Video recorded date", "MVI_0042.MOV → 2026-09-27 MVI_0042.MOV",
     R"([{"type": "add", "text": "[{recorded} ]", "pos": "Prefix"}])"},
    {"PDF title", "scan0042.pdf → Quarterly Report.pdf", R"([{"type": "set_name", "text": "{title}"}])"},
    {"Any script to Latin", "Москва.txt → Moskva.txt",
     R"([{"type": "translate", "table": "", "to_latin": true}])"},
    {"Set modified = created", "fixes dates, keeps names",
     R"([{"type": "times", "created": "Keep", "modified": "Created"}])"},
    {"Name scans from their text", "scan0042.pdf → Invoice 2291 Acme.pdf",
     R"([{"type": "set_name", "text": ""},
         {"type": "content", "mode": "Text", "words": 5, "pos": "Prefix", "sep": ""}])"},
    {"Name photos by what's in them", "IMG_0412.jpg → beach sky.jpg",
     R"([{"type": "set_name", "text": ""},
         {"type": "content", "mode": "Labels", "words": 3, "pos": "Prefix", "sep": ""}])"},
};

}  // namespace

// Taken from the array itself, so adding or removing an entry needs no change here or in
// recipes().
size_t recipe_count() { return std::size(kRecipes); }

// The index is not checked, so the caller must keep it below recipe_count(). An index is simply a
// place in the table: inserting an entry anywhere but at the end shifts the number of each one
// after it.
Recipe recipe(size_t i) {
  const RecipeText& r = kRecipes[i];
  auto preset = parse_preset(r.steps);  // the table is ours: it always reads
  // Only the steps are carried over: a sort given in an entry's text would be dropped, since
  // Recipe has no field for one. If the text did not parse, the recipe would still have its name
  // and example, with an empty step list and no error reported.
  return {r.name, r.example, preset ? std::move(preset->steps) : std::vector<Step>{}};
}

// Parses the whole table on each call and keeps its order, so element i matches recipe(i). When a
// single recipe is wanted, recipe(i) avoids reading the others.
std::vector<Recipe> recipes() {
  std::vector<Recipe> out;
  out.reserve(recipe_count());
  for (size_t i = 0; i < recipe_count(); ++i) out.push_back(recipe(i));
  return out;
}

// The suffix is added to the name before joining, not set as an extension, so a name with a dot
// stays whole: "trip.v2" opens "trip.v2.json". Failure to read the file and failure to parse it
// both come back through the same Result.
Result<Preset> load_preset(const std::filesystem::path& folder, const std::string& name) {
  auto bytes = platform::read_file(folder / (name + ".json"));
  if (!bytes) return std::unexpected(bytes.error());
  // The bytes are local to this call, which is fine because a Preset owns its strings and keeps no
  // view into them.
  return parse_preset(*bytes);
}

// Gives the names in a form ready to show, one for each entry of the listing.
std::vector<std::string> list_presets(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  auto entries = platform::list_dir(folder);
  // A folder that cannot be listed, such as one not created yet, gives an empty list just as an
  // empty folder does; the caller cannot tell the two apart.
  if (!entries) return names;
  for (size_t i = 0; i < entries->size(); ++i) {
    // A view into the listing, good only while entries lives; the names returned are strings of
    // their own.
    const std::string_view name = entries->name(i);
    size_t dot = name.rfind('.');
    // Cuts at the last dot only: in "trip.v2.json" it is at 7, which leaves "trip.v2". A name with
    // no dot, or whose only dot comes first, as in ".json", is kept whole rather than cut to
    // nothing.
    names.push_back(text::lossy(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot)));
  }
  // Makes the result independent of the order the listing came in. This is plain byte order, not
  // the natural order used for files: "Zoo" comes before "apple", and "10" before "9".
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace vorl
