#!/usr/bin/env bash
# What hardening costs: the preview of bench/preview.sh with the hardened release build and with
# one built without hardening (build-unhardened/), against the floor of ../shared/bench, in one
# hyperfine run so the ratios hold on a noisy machine.
#   bench/hardening.sh [N]   (default 100000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
shared=${VORL_SHARED:-$root/../shared}
n=${1:-100000}
"$root/scripts/setup.sh" --target vorl
plain=$root/build-unhardened
[ -f "$plain/CMakeCache.txt" ] ||
  cmake -S "$root" -B "$plain" -DCMAKE_BUILD_TYPE=Release -DVORL_HARDEN=OFF -DVORL_TESTS=OFF -DVORL_BENCH=OFF >/dev/null
cmake --build "$plain" --parallel "$(nproc 2>/dev/null || echo 2)" --target vorl >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/floor" "$shared/bench/floor.c"
"$shared/bench/make-corpus.sh" "$work/flat" flat "$n" >/dev/null
export HOME=$work/home TZ=UTC
mkdir -p "$HOME"
hyperfine -N -w 2 -r 10 --export-markdown "$work/table.md" \
  -n "floor: list+stat" "$work/floor stat $work/flat" \
  -n "hardened: recipe 12" "$root/build/cli/vorl --recipe 12 $work/flat" \
  -n "plain: recipe 12" "$plain/cli/vorl --recipe 12 $work/flat" \
  -n "hardened: recipe 3" "$root/build/cli/vorl --recipe 3 $work/flat" \
  -n "plain: recipe 3" "$plain/cli/vorl --recipe 3 $work/flat" >/dev/null
cat "$work/table.md"
