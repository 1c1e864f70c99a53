#!/usr/bin/env bash
# What the options beyond one batch cost: each as a ratio to the plain preview or apply of the same
# batch on the same tree, measured in the same run (the floor's rows are there for scale).
#   bench/features.sh [N] [CORPUS_DIR]     (default 10000; corpora are built once and kept)
# Batches, on tree-N (100 files per folder, three levels), each giving every file a new name:
#   plain     a prefix                                                        (the reference)
#   json      the same, --format json
#   edit      the same, --edit with an editor script that changes every name (sed)
#   undo ID   the prefix applied in preparation, then --undo ID (preview, and --apply) against
#             plain `vorl undo`
#   sidecars  sidecars-N: per folder 50 IMG_k.CR3 and their IMG_k.xmp; --filter '*.CR3'
#             --sidecars against the prefix on all files (the same N renames)
# MIN_RUNS, MAX_RUNS and WARMUP are passed on to hyperfine (see ../shared/bench/lib.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
n=${1:-10000}
CORPUS_DIR=${2:-${TMPDIR:-/tmp}/vorl-bench-corpus}
. "$root/bench/lib.sh"
run="HOME=$h $v --json '$prefix' -r"
editor=$scratch/editor.sh
printf '#!/bin/sh\nsed -i "s/\tx_/\ty_/" "$1"\n' >"$editor" && chmod +x "$editor"
ed="EDITOR=$(q "$editor") VISUAL="

tree=$(corpus tree "$n")
REF='' bench floor "$tree" "floor: list+stat" preview "$f stat $w"
REF='' bench floor "$tree" "floor: rename once" apply "$f rename $w" "$(lower "$n")"
REF=yes bench vorl "$tree" "plain: preview" preview "$run $w" "$(lines "$n" ' -> x_')"
REF=yes bench vorl "$tree" "plain: apply" apply "$run --apply $w >/dev/null" "$(named "$n" 'x_*')"
bench vorl "$tree" "json: preview" preview "$run --format json $w" "$(lines "$n" '"to":')"
bench vorl "$tree" "edit: preview" preview "$ed $run --edit $w" "$(lines "$n" ' -> y_')"
bench vorl "$tree" "edit: apply" apply "$ed $run --edit --apply $w >/dev/null" "$(named "$n" 'y_*')"
# One batch in a fresh HOME: its id is the only one, so its first digit names it.
applied="$run --apply $w >/dev/null"
unprefixed="$(count "$n") && ! find . -type f -name 'x_*' | grep -q ."
bench vorl "$tree" "plain undo: apply" apply "HOME=$h $v undo >/dev/null" "$unprefixed" "$applied"
bench vorl "$tree" "undo ID: apply" apply "HOME=$h $v --undo 2 --apply >/dev/null" "$unprefixed" "$applied"
bench vorl "$tree" "undo ID: preview" preview "HOME=$h $v --undo 2" "$(lines "$n" ' -> ')" "$applied"

# Photos with sidecars: the same number of files and of renames, half of them companions.
sidecars=$CORPUS_DIR/sidecars-$n
if [ ! -e "$sidecars.ok" ]; then
  rm -rf "$sidecars"
  for ((d = 0; d < n / 100; d++)); do
    mkdir -p "$sidecars/Trip $((d / 10))/Day $((d % 10))"
    (cd "$sidecars/Trip $((d / 10))/Day $((d % 10))" && for ((k = 0; k < 50; k++)); do : >"IMG_$k.CR3" >"IMG_$k.xmp"; done)
  done
  touch "$sidecars.ok"
fi
REF=yes bench vorl "$sidecars" "plain: preview" preview "$run $w" "$(lines "$n" ' -> x_')"
REF=yes bench vorl "$sidecars" "plain: apply" apply "$run --apply $w >/dev/null" "$(named "$n" 'x_*')"
bench vorl "$sidecars" "sidecars: preview" preview "$run --filter '*.CR3' --sidecars $w" "$(lines "$n" ' -> x_')"
bench vorl "$sidecars" "sidecars: apply" apply "$run --filter '*.CR3' --sidecars --apply $w >/dev/null" "$(named "$n" 'x_*')"

report
