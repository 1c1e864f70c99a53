# shellcheck shell=bash
# What bench/compare.sh and bench/preview.sh, which time their commands in interleaved rounds of
# their own, do first; sourced, not run, with root set. Builds vorl, compiles the floor of
# ../shared/bench into a scratch folder ($work, removed at exit: $floor), gives the runs a fresh
# HOME there and TZ=UTC, and offers corpus KIND N: the corpus, built once under CORPUS_DIR.
shared=${VORL_SHARED:-$root/../shared}
CORPUS_DIR=${CORPUS_DIR:-${TMPDIR:-/tmp}/vorl-compare}
"$root/scripts/setup.sh" --target vorl
vorl=${VORL_BUILD_DIR:-$root/build}/cli/vorl
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/floor" "$shared/bench/floor.c"
floor=$work/floor
export HOME=$work/home TZ=UTC
mkdir -p "$HOME" "$CORPUS_DIR"

corpus() {
  local dir=$CORPUS_DIR/$1-$2
  if [ ! -e "$dir.ok" ]; then
    rm -rf "$dir"
    "$shared/bench/make-corpus.sh" "$dir" "$1" "$2" >/dev/null
    touch "$dir.ok"
  fi
  echo "$dir"
}
