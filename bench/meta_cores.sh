#!/usr/bin/env bash
# What six cores gain on a metadata preview, against what they gain on the reads alone:
# `{taken:%Y-%m-%d} {name}` on 20,000 photos pinned to one core (ONE, default 0) and to six
# (SIX, default 0-5), beside bench/meta_reads.c (open, read 64 KiB, close every file: `floor read`'s
# work) on one thread and on six (and on six with a descriptor table each: what the table's lock
# costs), in interleaved rounds under `hyperfine -N`; medians of all runs.
# Prints a Markdown table. Needs hyperfine; the corpus needs exiftool (make-corpus.sh photos).
#   bench/meta_cores.sh [CORPUS_DIR]   ROUNDS=10 of RUNS=5, N=20000 photos, ONE=0, SIX=0-5 by default;
#   BEFORE=path/to/vorl adds another build's rows
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-${TMPDIR:-/tmp}/vorl-bench-meta}
shared=${VORL_SHARED:-$root/../shared}/bench
export VORL_BUILD_DIR=${VORL_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh" --target vorl
vorl=${VORL:-$VORL_BUILD_DIR/cli/vorl}
n=${N:-20000} one=${ONE:-0} six=${SIX:-0-5}
photos=$dir/photos-$n

mkdir -p "$dir/home"
if [ ! -e "$photos.ok" ]; then
  rm -rf "$photos"
  "$shared/make-corpus.sh" "$photos" photos "$n" >/dev/null
  touch "$photos.ok"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -pthread -o "$work/reads" "$root/bench/meta_reads.c"
echo '[{"type": "set_name", "text": "{taken:%Y-%m-%d} {name}"}]' >"$work/taken.json"
export HOME=$dir/home TZ=UTC
threads=$(taskset -c "$six" nproc)

names=("reads, 1 thread" "reads, $threads threads" "vorl, 1 core" "vorl, $threads cores" "reads, 1 thread (again)"
       "reads, $threads threads, each with a descriptor table of its own")
cmds=("taskset -c $one $work/reads 1 $photos" "taskset -c $six $work/reads $threads $photos"
      "taskset -c $one $vorl --steps $work/taken.json $photos" "taskset -c $six $vorl --steps $work/taken.json $photos"
      "taskset -c $one $work/reads 1 $photos" "taskset -c $six $work/reads $threads $photos private")
if [ -n "${BEFORE:-}" ]; then  # another build beside this one, in the same rounds
  names+=("vorl before, 1 core" "vorl before, $threads cores")
  cmds+=("taskset -c $one $BEFORE --steps $work/taken.json $photos" "taskset -c $six $BEFORE --steps $work/taken.json $photos")
fi
for r in $(seq "${ROUNDS:-10}"); do
  for i in "${!cmds[@]}"; do
    hyperfine -N --warmup 1 --runs "${RUNS:-5}" --export-json "$work/$i.$r.json" "${cmds[$i]}" >/dev/null 2>&1
  done
done
/usr/bin/python3 - "$work" "${names[@]}" <<'PY'
import glob, json, statistics, sys
work, names = sys.argv[1], sys.argv[2:]
def runs(i):
    return [r for f in glob.glob(f"{work}/{i}.*.json") for r in json.load(open(f))["results"]]
wall = [statistics.median(t for r in runs(i) for t in r["times"]) * 1e3 for i in range(len(names))]
cpu = [statistics.median(r["user"] + r["system"] for r in runs(i)) * 1e3 for i in range(len(names))]
print("| job | wall | CPU (user + system) | 1 core ÷ 6 cores |")
print("|---|--:|--:|--:|")
for i, name in enumerate(names):
    gain = f"{wall[i - 1] / wall[i]:.2f}×" if i % 2 else ""
    print(f"| {name} | {wall[i]:.1f} ms | {cpu[i]:.1f} ms | {gain} |")
print(f"\nvorl ÷ reads: {wall[2] / wall[0]:.2f}× on 1 core, {wall[3] / wall[1]:.2f}× on 6")
PY
echo "${ROUNDS:-10} interleaved rounds of ${RUNS:-5} runs, cores $one and $six of $(nproc), $(uname -r), load average $(cut -d' ' -f1-3 /proc/loadavg)"
