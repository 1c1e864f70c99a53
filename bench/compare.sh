#!/usr/bin/env bash
# Side by side in one run: vorl, the floor program of ../shared/bench, mmv and Perl rename, as the
# Markdown table of bench/RESULTS.md. The machine is shared and noisy, so the commands of a row run
# in interleaved rounds (each round runs every command once), each figure is the median of ROUNDS
# (default 5), and the ratios compare figures of the same row; vorl's to the floor is also given as
# the median of the ratios taken within each round.
#   bench/compare.sh [ROW...]    (default: every row below; corpora are built once under CORPUS_DIR)
# A row is one function: it names its corpus and calls `row` with the floor's, mmv's, Perl
# rename's and vorl's commands ("" where a tool cannot express the job). Add a row by adding one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
ROUNDS=${ROUNDS:-5}
. "$root/bench/rounds.sh"

seconds() {  # seconds [PREP ::: ]CMD: wall time of one run of CMD after PREP (untimed), output dropped
  local t0 t1 cmd=$1
  if [[ $cmd == *" ::: "* ]]; then
    sh -c "${cmd%% ::: *}" >/dev/null 2>&1
    cmd=${cmd#* ::: }
  fi
  set -- "$cmd"
  t0=$(date +%s%N)
  sh -c "$1" >/dev/null 2>&1
  t1=$(date +%s%N)
  echo "$(( (t1 - t0) / 1000 ))e-6"
}

commas() { sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$1"; }
median() { sort -g | awk '{ v[NR] = $1 } END { m = int((NR + 1) / 2); printf "%.3f", NR % 2 ? v[m] : (v[m] + v[m + 1]) / 2 }'; }

# row TITLE FLOOR MMV RENAME VORL: one line of the table, ratios of vorl to the floor and to mmv.
row() {
  local title=$1; shift
  local cmds=("$@") i r
  local -a files
  for i in "${!cmds[@]}"; do files[i]=$work/times.$i; : >"${files[i]}"; done
  for ((r = 0; r < ROUNDS; r++)); do
    for i in "${!cmds[@]}"; do
      [ -n "${cmds[i]}" ] && seconds "${cmds[i]}" >>"${files[i]}"
    done
  done
  local -a med
  for i in "${!cmds[@]}"; do med[i]=$([ -s "${files[i]}" ] && median <"${files[i]}" || echo ""); done
  # The machine moves between a fast and a slow mode that last longer than a round: a ratio taken
  # within each round, then the median of those, sees less of it than the ratio of two medians.
  local paired
  paired=$(paste "${files[0]}" "${files[3]}" | awk '{ print $2 / $1 }' | median)
  awk -v t="$title" -v f="${med[0]}" -v m="${med[1]}" -v p="${med[2]}" -v v="${med[3]}" -v r="$paired" 'BEGIN {
    printf "| %s | %s | %s | %s | %s | %s | %s | %s |\n", t, f ? f " s" : "—", m ? m " s" : "—", p ? p " s" : "—",
      v ? v " s" : "—", f && v ? sprintf("%.2f×", v / f) : "—", sprintf("%.2f×", r), m && v ? sprintf("%.2f×", v / m) : "—"
  }'
}

header() {
  echo "| job | floor | mmv | Perl rename | vorl | vorl ÷ floor | the same, per round | vorl ÷ mmv |"
  echo "|---|--:|--:|--:|--:|--:|--:|--:|"
}

# Previews: the floor lists and stats each file; mmv -n and rename -n print what they would do.
lower_flat() {
  local d; d=$(corpus flat "$1")
  row "preview, recipe 12 (lower-case), $(commas "$1") files in one folder" "$floor stat '$d'" \
    "cd '$d' && mmv -n '*' '#l1'" "cd '$d' && ls -U | rename -n 'y/A-Z/a-z/'" "$vorl --recipe 12 '$d'"
}
preview_flat_100k() { lower_flat 100000; }
preview_flat_1m() { lower_flat 1000000; }

regex_flat() {
  local d; d=$(corpus flat "$1")
  local steps='[{"type":"replace","find":"_","with":" ","case_sensitive":true},{"type":"regex","pattern":"^(\\w+?)(\\d+)","with":"$2 $1"}]'
  row "preview, Replace + Regex, $(commas "$1") files in one folder" "$floor stat '$d'" \
    "cd '$d' && mmv -n '*_*' '#1 #2'" "cd '$d' && ls -U | rename -n 's/_/ /g; s/^(\\w+?)(\\d+)/\$2 \$1/'" \
    "$vorl --json '$steps' '$d'"
}
preview_regex_100k() { regex_flat 100000; }
preview_regex_1m() { regex_flat 1000000; }

preview_tree_10k() {
  local d; d=$(corpus tree 10000)
  row "preview, \`-r\` recipe 12, 10,000 files in a tree" "$floor stat '$d'" \
    "cd '$d' && mmv -n ';*' '#1#l2'" "cd '$d' && find . -type f | rename -n 's{[^/]*\$}{lc \$&}e'" \
    "$vorl -r --recipe 12 '$d'"
}

# Applies: each command renames a fresh copy of the corpus (the copy is made, and written out with
# sync, before the clock starts: otherwise the first program that syncs anything, as vorl does its
# journal, would wait for the disk to take the copy and the removal of the last one).
# The floor renames each file once, straight to its target; mmv and rename do the same job for real
# (mmv cannot tell files from folders in a tree, so it sits that row out).
fresh() { echo "rm -rf '$work/w' && cp -a '$1' '$work/w' && sync && cd '$work/w' ::: cd '$work/w' && "; }
apply_flat_100k() {
  local d; d=$(corpus flat 100000)
  local f; f=$(fresh "$d")
  row "apply, recipe 12 (lower-case), 100,000 files in one folder" "$f$floor rename ." \
    "$f mmv '*' '#l1'" "$f ls -U | rename 'y/A-Z/a-z/'" "$f$vorl --recipe 12 . --apply"
}
apply_tree_10k() {
  local d; d=$(corpus tree 10000)
  local f; f=$(fresh "$d")
  row "apply, \`-r\` recipe 12, 10,000 files in a tree" "$f$floor rename ." \
    "" "$f find . -type f | rename 's{[^/]*\$}{lc \$&}e'" "$f$vorl -r --recipe 12 . --apply"
}

# Time and peak memory of vorl's preview per file, from 10,000 to 1,000,000 files (one run each,
# after the rows above have warmed the caches).
memory() {
  echo
  echo "| files | vorl preview | µs per file | peak memory | bytes per file | floor (list+stat) |"
  echo "|--:|--:|--:|--:|--:|--:|"
  local n d out
  for n in 10000 100000 1000000; do
    d=$(corpus flat "$n")
    out=$( { /usr/bin/time -f '%e %M' "$vorl" --recipe 12 "$d" >/dev/null; } 2>&1 | tail -1)
    awk -v n="$n" -v o="$out" -v f="$(seconds "$floor stat '$d'")" 'BEGIN {
      split(o, x, " "); printf "| %d | %.2f s | %.1f | %.0f MB | %.0f | %.2f s |\n", n, x[1], x[1] / n * 1e6,
        x[2] / 1024, x[2] * 1024 / n, f }'
  done
}

rows=("$@")
[ ${#rows[@]} -gt 0 ] || rows=(preview_flat_100k preview_regex_100k preview_tree_10k preview_flat_1m preview_regex_1m apply_flat_100k apply_tree_10k memory)
echo "Machine: $(nproc) cores, $(awk '/model name/ { $1 = $2 = $3 = ""; print; exit }' /proc/cpuinfo | sed 's/^ *//'), \
$(df -T "$CORPUS_DIR" | awk 'NR == 2 { print $2 }'), load average $(cut -d' ' -f1-3 /proc/loadavg) at start, $ROUNDS interleaved rounds."
echo
header
for r in "${rows[@]}"; do "$r"; done
