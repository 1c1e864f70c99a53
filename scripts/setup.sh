#!/usr/bin/env bash
# Shared by ./vorl and ./test: installs the Debian packages that are missing, then configures and
# builds into build/ (only what changed is rebuilt). Prints nothing on a warm tree.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VORL_BUILD_DIR:-$root/build}

# A line "a | b" is met by either package (as in Debian's Depends); the first is installed.
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
missing=()
while read -r line; do
  [ -n "$line" ] || continue
  met=""
  for pkg in ${line//|/ }; do installed "$pkg" && met=1; done
  first=${line%%|*}
  [ -n "$met" ] || missing+=("${first// /}")
done <"$root/scripts/packages.txt"
if [ ${#missing[@]} -gt 0 ]; then
  echo "vorl: installing ${missing[*]}" >&2
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  # shellcheck disable=SC2086 # VORL_CMAKE_ARGS holds several arguments
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${VORL_BUILD_TYPE:-Release}" ${VORL_CMAKE_ARGS:-} >&2 >/dev/null
fi
"$root/scripts/fetch_detector.sh" "$build"
"$root/scripts/fetch_classifier.sh" "$build"
jobs=$(nproc 2>/dev/null || echo 2)
[ -x "$build/cli/vorl" ] || echo "vorl: building (the first build takes a few minutes)" >&2
if ! log=$(cmake --build "$build" --parallel "$jobs" "$@" 2>&1); then
  printf '%s\n' "$log" >&2
  exit 1
fi
