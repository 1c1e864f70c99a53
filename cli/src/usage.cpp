/*
 * Holds the command-line help as one constant, written as adjacent literals that the compiler
 * joins into a single string.
 */
#include "args.h"

namespace vorl::cli {

// The text ends without a newline, so whoever prints it adds one. The tests expect the usage
// output to equal cli/tests/usage.txt plus one newline, so a change of wording here needs the same
// change in that file.
const char* const kUsage =
    "usage:\n"
    "  vorl (--preset NAME | --recipe N | --steps FILE.json | --json '[...]' | --csv FILE) [OPTIONS] FILES...\n"
    "  vorl undo              reverse the last batch\n"
    "  vorl list              show presets and recipes\n"
    "\n"
    "Options: -r, --hidden, --filter 'QUERY', --regex 'QUERY', --out DIR, --copy, --auto-fix, --skip-errors, --apply\n"
    "\n"
    "Folders expand to the files inside; -r goes into subfolders.\n"
    "--filter keeps names matching wildcards ('*.jpg; IMG_*'), --regex a regex; both take terms too:\n"
    "  size>2MB  len<40  pathlen>200  created<2024-01-01  modified>=2025-06-01  kind:image,pdf\n"
    "--out puts renamed files in DIR (same disk), --copy copies them there instead.\n"
    "--csv takes old,new rows (file name or full path); listed files get that name, the rest go through the steps.\n"
    "--steps takes a preset file or a JSON list of steps. Text fields take {tokens} like {artist} or {taken:%Y}.\n"
    "--auto-fix appends \" 2\", \" 3\"… instead of stopping on duplicate names.\n"
    "--skip-errors renames what it can and lists files it couldn't (permissions, locked, missing).\n"
    "Without --apply it only prints the preview.";

}  // namespace vorl::cli
