#!/usr/bin/env bash
# Whole-process preview timings against the floor of ../shared/bench (list + stat each file), in one
# hyperfine run so the ratio holds on a noisy machine. Also the peak memory of a 1,000,000-file preview.
#   bench/preview.sh [N]   (default 100000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
shared=${VORL_SHARED:-$root/../shared}
n=${1:-100000}
"$root/scripts/setup.sh" --target vorl
vorl=$root/build/cli/vorl
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/floor" "$shared/bench/floor.c"
"$shared/bench/make-corpus.sh" "$work/flat" flat "$n" >/dev/null
export HOME=$work/home TZ=UTC
mkdir -p "$HOME"
text='[{"type":"replace","find":"_","with":" ","case_sensitive":true},{"type":"regex","pattern":"^(\\w+?)(\\d+)","with":"$2 $1"}]'
hyperfine -N -w 2 -r 10 --export-markdown "$work/table.md" \
  -n "floor: list+stat" "$work/floor stat $work/flat" \
  -n "vorl: replace+regex" "$vorl --json '$text' $work/flat" \
  -n "vorl: recipe 3" "$vorl --recipe 3 $work/flat" \
  -n "vorl: recipe 10" "$vorl --recipe 10 $work/flat" >/dev/null
cat "$work/table.md"
if [ "${MEMORY:-1}" = 1 ]; then
  "$shared/bench/make-corpus.sh" "$work/million" flat 1000000 >/dev/null
  /usr/bin/time -f "peak memory of a 1,000,000-file preview: %M KB, %e s" \
    "$vorl" --json "$text" "$work/million" >/dev/null
fi
