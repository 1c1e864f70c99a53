#!/usr/bin/env bash
# Fuzzes every reader and parser: scripts/fuzz.sh SECONDS [HARNESS...]
# Builds the libFuzzer harnesses of tests/fuzz with clang (ASan and UBSan, aborting on the first
# report) into build-fuzz/, then runs each over its seeds and for SECONDS more (0: the seeds only,
# as a regression test). New inputs are kept in build-fuzz/corpus/NAME, failing ones in
# build-fuzz/artifacts/. Prints executions and coverage per harness; fails if any harness failed.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VORL_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:?usage: scripts/fuzz.sh SECONDS [HARNESS...]}
shift
cxx=${VORL_FUZZ_CXX:-clang++-16}
cc=${cxx/clang++/clang}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_C_COMPILER="$cc" -DVORL_FUZZ=ON -DVORL_TESTS=OFF -DVORL_BENCH=OFF >/dev/null
else
  cmake "$build" >/dev/null  # a harness added since the folder was made needs its target
fi
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for f in "$root"/tests/fuzz/*.cpp; do harnesses+=("$(basename "$f" .cpp)"); done
fi
cmake --build "$build" --parallel "$(nproc 2>/dev/null || echo 2)" --target "${harnesses[@]/#/fuzz_}" >/dev/null

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
mkdir -p "$build/artifacts"
failed=()
for h in "${harnesses[@]}"; do
  seeds="$root/tests/fuzz/seeds/$h"
  corpus="$build/corpus/$h"
  log="$build/fuzz-$h.log"
  mkdir -p "$corpus"
  if [ "$seconds" -eq 0 ]; then
    args=(-runs=0 "$seeds")  # every seed once, nothing new
  else
    args=(-max_total_time="$seconds" "$corpus" "$seeds")
  fi
  if "$build/fuzz/fuzz_$h" -print_final_stats=1 -artifact_prefix="$build/artifacts/$h-" "${args[@]}" >"$log" 2>&1; then
    result=ok
  else
    result=FAILED
    failed+=("$h")
  fi
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1 || true)
  printf '%-14s %-6s %12s runs  %s\n' "$h" "$result" "${execs:-?}" "${cov:-}"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]} (logs: $build/fuzz-NAME.log)" >&2
  exit 1
fi
