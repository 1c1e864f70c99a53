#!/usr/bin/env bash
# Metadata previews against the read floor, side by side in one run: `{taken:%Y-%m-%d} {name}` on
# 2,000 JPEGs and recipe 25 on 1,000 MP3s, with `floor read` (list + read 64 KiB) of the same
# folders, in interleaved rounds (medians of wall and of CPU time, which a busy machine distorts
# less), and what one file costs (start-up and plugin loading). Needs hyperfine.
# Prints a Markdown table. exiftool's rename preview joins with PEERS=1 (slow: seconds a run).
#   bench/meta_compare.sh [CORPUS_DIR]        ROUNDS=5 by default; VORL=path/to/vorl times another build,
#   BEFORE=path/to/vorl adds another build's rows
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-${TMPDIR:-/tmp}/vorl-bench-meta}
shared=${VORL_SHARED:-$root/../shared}/bench
export VORL_BUILD_DIR=${VORL_BUILD_DIR:-$root/build}
if [ -z "${VORL:-}" ]; then
  "$root/scripts/setup.sh" --target vorl
  VORL=$VORL_BUILD_DIR/cli/vorl
fi
vorl=$VORL
rounds=${ROUNDS:-5}

mkdir -p "$dir"
[ -d "$dir/photos" ] || "$shared/make-corpus.sh" "$dir/photos" photos 2000 >/dev/null
[ -d "$dir/audio" ] || "$shared/make-corpus.sh" "$dir/audio" audio 1000 >/dev/null
[ -x "$dir/floor" ] || cc -O2 -o "$dir/floor" "$shared/floor.c"
mkdir -p "$dir/one" "$dir/home"
cp "$dir/photos/$(ls "$dir/photos" | head -1)" "$dir/one/"
echo '[{"type": "set_name", "text": "{taken:%Y-%m-%d} {name}"}]' >"$dir/taken.json"
export HOME=$dir/home TZ=UTC

names=() cmds=()
job() { names+=("$1"); cmds+=("$2"); }
job "photos: floor read" "'$dir/floor' read '$dir/photos'"
job "photos: vorl" "'$vorl' --steps '$dir/taken.json' '$dir/photos'"
job "one photo: vorl" "'$vorl' --steps '$dir/taken.json' '$dir/one'"
job "one file, no metadata: vorl" "'$vorl' --recipe 12 '$dir/one'"
job "audio: floor read" "'$dir/floor' read '$dir/audio'"
job "audio: vorl" "'$vorl' --recipe 25 '$dir/audio'"
if [ -n "${BEFORE:-}" ]; then  # another build beside this one, in the same rounds
  job "photos: vorl before" "'$BEFORE' --steps '$dir/taken.json' '$dir/photos'"
  job "audio: vorl before" "'$BEFORE' --recipe 25 '$dir/audio'"
fi
if [ "${PEERS:-0}" = 1 ] && command -v exiftool >/dev/null; then
  job "photos: exiftool" "exiftool -q -d %Y-%m-%d '-testname<\${DateTimeOriginal} %f.%e' '$dir/photos'"
  job "audio: exiftool" "exiftool -q -ext '*' '-testname<\$Artist - \$Title.%e' '$dir/audio'"
fi

# Each round runs every job RUNS times in turn under `hyperfine -N` (no shell in between: a shell's
# own start would be a large share of a 10 ms run); wall is the median of all runs of a job, CPU
# (user + system) the median of its rounds' means.
runs=${RUNS:-20}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for r in $(seq 1 "$rounds"); do
  for i in "${!cmds[@]}"; do
    hyperfine -N --warmup 2 --runs "$runs" --export-json "$work/$i.$r.json" "${cmds[$i]}" >/dev/null 2>&1
  done
done
declare -A mw mc
for i in "${!cmds[@]}"; do
  read -r mw[$i] mc[$i] < <(python3 - "$work" "$i" "$rounds" <<'PY'
import json, statistics, sys
work, i, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
runs = [json.load(open(f"{work}/{i}.{r}.json"))["results"][0] for r in range(1, rounds + 1)]
wall = statistics.median(t for x in runs for t in x["times"])
cpu = statistics.median(x["user"] + x["system"] for x in runs)
print(int(wall * 1e6), int(cpu * 1e6))
PY
)
done

ratio() { [ -n "$2" ] && awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f×", a / b}'; }
echo "| job | wall | ratio to its floor read | CPU (user + system) | CPU ratio |"
echo "|---|--:|--:|--:|--:|"
for i in "${!cmds[@]}"; do
  case ${names[$i]} in photos:*) f=0 ;; audio:*) f=4 ;; *) f="" ;; esac
  rw="" rc=""
  if [ -n "$f" ]; then rw=$(ratio "${mw[$i]}" "${mw[$f]}"); rc=$(ratio "${mc[$i]}" "${mc[$f]}"); fi
  awk -v n="${names[$i]}" -v w="${mw[$i]}" -v c="${mc[$i]}" -v rw="$rw" -v rc="$rc" \
    'BEGIN {printf "| %s | %.1f ms | %s | %.1f ms | %s |\n", n, w / 1e3, rw, c / 1e3, rc}'
done
echo
echo "$rounds interleaved rounds of $runs runs on $(nproc) cores, $(uname -r), load average $(cut -d' ' -f1-3 /proc/loadavg)"
