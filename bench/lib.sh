# shellcheck shell=bash
# What bench/apply.sh and bench/features.sh do before their batches; sourced, not run, with root,
# n and CORPUS_DIR set. Builds vorl and the floor and sources ../shared/bench/lib.sh; sets the quoted
# words their command lines are made of (f the floor, w the work tree, v vorl, h HOME) and prefix,
# the batch that gives every file the prefix x_.
shared=${VORL_SHARED:-$root/../shared}
export VORL_BUILD_DIR=${VORL_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh" --target vorl
vorl=$VORL_BUILD_DIR/cli/vorl
. "$shared/bench/lib.sh"
OUT=$scratch/results.tsv
build_floor

f="$(q "$FLOOR")" w="$(q "$W")" v="$(q "$vorl")" h="$(q "$H")"
prefix='[{"type":"add","text":"x_","pos":"Prefix"}]'
