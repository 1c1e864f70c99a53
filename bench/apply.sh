#!/usr/bin/env bash
# Whole-process apply and undo timings against the rename floors of ../shared/bench, each ratio
# taken within the same run (a noisy machine keeps ratios, not seconds).
#   bench/apply.sh [N] [CORPUS_DIR]     (default 100000; corpora are built once and kept)
# Corpora and batches:
#   flat-N    one folder; every file gets a prefix, so no target is a source  (floor: one rename)
#   tree-N    100 files per folder, three levels; the same prefix             (floor: one rename)
#   swaps-N   the flat corpus; a CSV list swaps the names of neighbours       (floor: two-phase)
# Each batch is applied, and undone (the apply then runs in hyperfine's preparation).
# MIN_RUNS, MAX_RUNS and WARMUP are passed on to hyperfine (see ../shared/bench/lib.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
n=${1:-100000}
CORPUS_DIR=${2:-${TMPDIR:-/tmp}/vorl-bench-corpus}
. "$root/bench/lib.sh"
apply_prefix="HOME=$h $v --json '$prefix' -r --apply $w >/dev/null"
unprefixed="$(count "$n") && ! find . -type f -name 'x_*' | grep -q ."

for kind in flat tree; do
  src=$(corpus "$kind" "$n")
  REF=yes bench floor "$src" "floor: rename once" apply "$f rename $w" "$(lower "$n")"
  bench vorl "$src" "vorl: prefix, apply" apply "$apply_prefix" "$(named "$n" 'x_*')"
  bench vorl "$src" "vorl: prefix, undo" apply "HOME=$h $v undo >/dev/null" "$unprefixed" "$apply_prefix"
done

# Neighbours swap names: every target is another file's source, so every file takes two renames.
flat=$(corpus flat "$n")
swaps=$CORPUS_DIR/swaps-$n
if [ ! -e "$swaps.ok" ]; then
  rm -rf "$swaps" && cp -a "$flat" "$swaps"
  (cd "$swaps" && ls | LC_ALL=C sort | awk '
      function csv(s) { gsub(/"/, "\"\"", s); return "\"" s "\"" }
      NR % 2 { a = $0; next } { print csv(a) "," csv($0); print csv($0) "," csv(a) }') >"$swaps.csv"
  touch "$swaps.ok"
fi
csv="$(q "$swaps.csv")"
apply_swaps="HOME=$h $v --csv $csv --apply $w >/dev/null"
REF=yes bench floor "$swaps" "floor: two-phase" apply "$f two $w" "$(lower "$n")"
bench vorl "$swaps" "vorl: swaps, apply" apply "$apply_swaps" "$(count "$n")"
bench vorl "$swaps" "vorl: swaps, undo" apply "HOME=$h $v undo >/dev/null" "$(count "$n")" "$apply_swaps"

report
