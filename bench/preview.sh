#!/usr/bin/env bash
# Previews of one large folder against the least a preview must do: read the folder (`floor list`
# of ../shared/bench). Pinned to CORES (default 0-5: six cores), in interleaved rounds, medians; then
# time, peak memory and cost per file from 10,000 to 1,000,000 files, each beside floor list.
#   bench/preview.sh [N]   (default 100000; corpora are built once under CORPUS_DIR)
# BEFORE=path/to/an/older/vorl adds its rows beside, in the same rounds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
CORES=${CORES:-0-5}
ROUNDS=${ROUNDS:-10}
n=${1:-100000}
. "$root/bench/rounds.sh"
pin() { taskset -c "$CORES" "$@"; }

d=$(corpus flat "$n")
steps='[{"type":"replace","find":"_","with":" ","case_sensitive":true},{"type":"regex","pattern":"^(\\w+?)(\\d+)","with":"$2 $1"}]'
names=("floor list" "vorl: recipe 12 (lower-case)" "vorl: Replace + Regex")
cmds=("$work/floor list $d" "$vorl --recipe 12 $d" "$vorl --json '$steps' $d")
if [ -n "${BEFORE:-}" ]; then
  names+=("before: recipe 12 (lower-case)" "before: Replace + Regex")
  cmds+=("$BEFORE --recipe 12 $d" "$BEFORE --json '$steps' $d")
fi
for ((r = 0; r < ROUNDS; r++)); do
  for i in "${!cmds[@]}"; do
    pin hyperfine -N -w 1 -r 3 --export-json "$work/$i.$r.json" "${cmds[$i]}" >/dev/null 2>&1
  done
done
echo "Machine: $(nproc) cores (pinned to $CORES), load average $(cut -d' ' -f1-3 /proc/loadavg) at start; $ROUNDS interleaved rounds."
echo
echo "| $(printf '%s' "$n" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta') files in one folder | median | ÷ floor list |"
echo "|---|--:|--:|"
/usr/bin/python3 - "$work" "$ROUNDS" "${names[@]}" <<'PY'
import json, statistics, sys
work, rounds, names = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
med = [statistics.median(t for r in range(rounds) for t in json.load(open(f"{work}/{i}.{r}.json"))["results"][0]["times"])
       for i in range(len(names))]
for name, m in zip(names, med):
    print(f"| {name} | {m * 1000:.1f} ms | {m / med[0]:.2f}× |")
PY

if [ "${MEMORY:-1}" = 1 ]; then
  echo
  echo "| files | vorl preview | µs per file | peak memory | bytes per file | floor list | ÷ floor list |"
  echo "|--:|--:|--:|--:|--:|--:|--:|"
  for m in 10000 100000 1000000; do
    d=$(corpus flat "$m")
    for v in "$vorl" ${BEFORE:+"$BEFORE"}; do
      pin hyperfine -N -w 1 -r 5 --export-json "$work/m.json" "$work/floor list $d" "$v --recipe 12 $d" >/dev/null 2>&1
      kb=$( { pin /usr/bin/time -f '%M' "$v" --recipe 12 "$d" >/dev/null; } 2>&1 | tail -1)
      /usr/bin/python3 - "$work/m.json" "$m" "$kb" "$([ "$v" = "$vorl" ] || echo ' (before)')" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
n, kb = int(sys.argv[2]), int(sys.argv[3])
floor, vorl = r[0]["median"], r[1]["median"]
print(f"| {n:,}{sys.argv[4]} | {vorl:.3f} s | {vorl / n * 1e6:.2f} | {kb / 1024:.0f} MB | {kb * 1024 / n:.0f} | {floor:.3f} s | {vorl / floor:.2f}× |")
PY
    done
  done
fi
