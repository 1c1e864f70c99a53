#!/usr/bin/env bash
# Start-up against a C program that links nothing, built in the same run: `vorl --version` and
# one-file previews, timed with hyperfine in interleaved rounds so that a burst of load elsewhere
# falls on every command alike (medians and minimums over all rounds); then what each
# costs in page faults (getrusage of the child) and, with valgrind, in instructions (the figure to
# trust where the machine is busy). A C++ program that only links the C++ runtime shows what part of
# the gap is that runtime's own start (the loader relocating libstdc++).
#   bench/startup.sh     ROUNDS=10 of RUNS=50 by default; VORL=path/to/vorl times another build
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${VORL:-}" ]; then
  "$root/scripts/setup.sh" --target vorl
  VORL=$root/build/cli/vorl
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'int main(void) { return 0; }\n' >"$work/nothing.c"
cc -O2 -o "$work/nothing" "$work/nothing.c"
printf '#include <string>\nint main(int argc, char** argv) { return std::string(argv[0]).size() == 0; }\n' >"$work/cxx.cpp"
c++ -O2 -o "$work/cxx" "$work/cxx.cpp"
mkdir -p "$work/one" "$work/home"
echo x >"$work/one/My File (final)!.TXT"
export HOME=$work/home TZ=UTC
cd "$work/one"
one="My File (final)!.TXT"

names=() cmds=()
job() { names+=("$1"); cmds+=("$2"); }
job "C program, links nothing" "$work/nothing"
job "C++ program, links libstdc++" "$work/cxx"
job "vorl --version" "$VORL --version"
job "one-file preview: recipe 12 (lowercase)" "$VORL --recipe 12 '$one'"
job "one-file preview: recipe 3 (patterns: loads PCRE2)" "$VORL --recipe 3 '$one'"
args=()
for i in "${!names[@]}"; do args+=(-n "${names[$i]}" "${cmds[$i]}"); done
for round in $(seq "${ROUNDS:-10}"); do
  hyperfine -N -w 10 -r "${RUNS:-50}" --export-json "$work/times.$round.json" "${args[@]}" >/dev/null 2>&1
done

# Faults and instructions, one run of each (both are steady from run to run).
for i in "${!names[@]}"; do
  if command -v valgrind >/dev/null; then
    eval "set -- ${cmds[$i]}"
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null | sed -n 's/.*refs: *//p' | tr -d , >"$work/instr.$i"
  fi
done
/usr/bin/python3 - "$work" "${cmds[@]}" <<'EOF'
import glob, json, os, shlex, statistics, sys
work, cmds = sys.argv[1], sys.argv[2:]
rounds = [json.load(open(f))["results"] for f in glob.glob(f"{work}/times.*.json")]
names = [r["command"] for r in rounds[0]]
times = [[t * 1000 for r in rounds for t in r[i]["times"]] for i in range(len(names))]

def faults(cmd):
    counts = []
    for _ in range(5):
        pid = os.posix_spawn(shlex.split(cmd)[0], shlex.split(cmd), os.environ, file_actions=[
            (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)])
        counts.append(os.wait4(pid, 0)[2].ru_minflt)
    return min(counts)

def instructions(i):
    try:
        return int(open(f"{work}/instr.{i}").read().strip())
    except (OSError, ValueError):
        return None

base, base_min = statistics.median(times[0]), min(times[0])
print(f"{len(rounds)} rounds of {len(rounds[0][0]['times'])} runs")
print("| run | median ms | − C program | × C program | min ms | − C program | page faults | instructions |")
print("|---|--:|--:|--:|--:|--:|--:|--:|")
for i, name in enumerate(names):
    median, least = statistics.median(times[i]), min(times[i])
    instr = instructions(i)
    shown = f"{instr:,}" if instr is not None else "–"
    print(f"| {name} | {median:.2f} | {median - base:+.2f} | {median / base:.2f} | {least:.2f} | {least - base_min:+.2f} "
          f"| {faults(cmds[i])} | {shown} |")
EOF
