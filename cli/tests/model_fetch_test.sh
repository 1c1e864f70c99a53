#!/usr/bin/env bash
# The model-fetch frame that the detector's and the classifier's set-up scripts share
# (scripts/model_fetch.sh), on a made-up model: a fetch that fails is recorded in the build's model
# folder and not tried again; one that succeeds installs the file with its stamp; and neither leaves
# anything in the folder it was started from. Argument: the source folder.
set -euo pipefail
src=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

printf 'made-up model\n' >"$tmp/model.bin"
size=$(stat -c %s "$tmp/model.bin") sha=$(sha256sum <"$tmp/model.bin" | cut -d' ' -f1)
printf 'inline constexpr uint64_t fake_size = %s;\ninline constexpr std::string_view fake_sha256 =\n    "%s";\n' \
  "$size" "$sha" >"$tmp/fake.h"
# fetch.sh BUILD OUTCOME: a set-up script of the usual shape whose fetch fails or succeeds.
cat >"$tmp/fetch.sh" <<SCRIPT
set -uo pipefail
. "$src/scripts/model_fetch.sh"
model_setup "\$1" "$tmp/fake.h" "made-up model" "nothing else runs" model.bin=fake
echo fetched >>"$tmp/fetches"
[ "\$2" = fail ] && model_failed "no network"
cp "$tmp/model.bin" "\$work/model.bin"
model_install
SCRIPT

mkdir "$tmp/cwd" && cd "$tmp/cwd"
models=$tmp/build/share/vorl/models
bash "$tmp/fetch.sh" "$tmp/build" fail 2>"$tmp/said" || fail "a failed fetch ends set-up"
grep -q "made-up model not installed (no network); nothing else runs; delete $models/.model.failed" "$tmp/said" ||
  fail "said: $(cat "$tmp/said")"
[ "$(cat "$models/.model.failed")" = "$sha" ] || fail "the failure is not recorded in the model folder"
bash "$tmp/fetch.sh" "$tmp/build" fail 2>/dev/null
[ "$(wc -l <"$tmp/fetches")" = 1 ] || fail "a recorded failure is fetched again"

rm "$models/.model.failed"
bash "$tmp/fetch.sh" "$tmp/build" succeed || fail "a fetch that succeeds"
cmp -s "$tmp/model.bin" "$models/model.bin" || fail "the model is not installed"
[ "$(cat "$models/.model.checked")" = "$sha" ] || fail "no stamp beside the model"
bash "$tmp/fetch.sh" "$tmp/build" succeed
[ "$(wc -l <"$tmp/fetches")" = 2 ] || fail "an installed model is fetched again"

[ -z "$(ls -A "$tmp/cwd")" ] || fail "left in the folder it started from: $(ls -A "$tmp/cwd")"
[ "$(ls -A "$tmp/build")" = share ] || fail "left in the build folder: $(ls -A "$tmp/build")"
echo "model fetch frame: ok"
