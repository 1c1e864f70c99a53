#!/usr/bin/env bash
# Metadata previews against the read floor, side by side in one run: `{taken:%Y-%m-%d} {name}` on
# 2,000 JPEGs and recipe 25 on 1,000 MP3s, with `floor read` (list + read 64 KiB) of the same
# folders, in interleaved rounds (medians), and what one file costs (start-up and plugin loading).
# Prints a Markdown table. exiftool's rename preview joins with PEERS=1 (slow: seconds a run).
#   bench/meta_compare.sh [CORPUS_DIR]        ROUNDS=5 by default
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-${TMPDIR:-/tmp}/vorl-bench-meta}
shared=$root/../shared/bench
export VORL_BUILD_DIR=${VORL_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh" --target vorl
vorl=$VORL_BUILD_DIR/cli/vorl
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
if [ "${PEERS:-0}" = 1 ] && command -v exiftool >/dev/null; then
  job "photos: exiftool" "exiftool -q -d %Y-%m-%d '-testname<\${DateTimeOriginal} %f.%e' '$dir/photos'"
  job "audio: exiftool" "exiftool -q '-testname<\$Artist - \$Title.%e' '$dir/audio'"
fi

declare -A times
for r in $(seq 1 "$rounds"); do
  for i in "${!cmds[@]}"; do
    start=$(date +%s%N)
    eval "${cmds[$i]}" >/dev/null 2>&1
    times[$i]+="$(( ($(date +%s%N) - start) / 1000 )) "
  done
done
median() { tr ' ' '\n' | grep . | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
declare -A med
for i in "${!cmds[@]}"; do med[$i]=$(echo "${times[$i]}" | median); done

echo "| job | median | ratio to its floor read |"
echo "|---|--:|--:|"
for i in "${!cmds[@]}"; do
  case ${names[$i]} in photos:*) floor=${med[0]} ;; audio:*) floor=${med[4]} ;; *) floor="" ;; esac
  ratio=""
  [ -n "$floor" ] && ratio=$(awk -v a="${med[$i]}" -v b="$floor" 'BEGIN {printf "%.2f×", a / b}')
  awk -v n="${names[$i]}" -v t="${med[$i]}" -v r="$ratio" 'BEGIN {printf "| %s | %.3f s | %s |\n", n, t / 1e6, r}'
done
echo
echo "$rounds interleaved rounds on $(nproc) cores, $(uname -r), load average $(cut -d' ' -f1-3 /proc/loadavg)"
