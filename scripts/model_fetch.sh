# Shared by the scripts that put a built-in model into BUILD/share/vorl/models (sourced, not run).
# A model is checked by the size and SHA-256 the program itself checks before it loads it (the
# constants NAME_size and the one 64-digit hash in its header); a stamp beside it records the hash
# it had when it was put there, so a later set-up does nothing. A failed fetch is recorded too and
# not tried again on every run: deleting that record tries again. Set-up goes on either way.

# model_setup BUILD FILE HEADER NAME "what it is" "what runs without it": sets models, target,
# model_size, model_sha256 and work (a fresh scratch folder); exits when there is nothing to do.
model_setup() {
  models=$1/share/vorl/models
  target=$models/$2
  local stem=${2%.*}
  stamp=$models/.$stem.checked
  failed=$models/.$stem.failed
  model_size=$(sed -n "s/.*$4_size = \([0-9]*\);.*/\1/p" "$3")
  model_sha256=$(grep -o '"[0-9a-f]\{64\}"' "$3" | tr -d '"')
  model_what=$5 model_without=$6
  [ "$(cat "$stamp" 2>/dev/null)" = "$model_sha256" ] && [ "$(stat -c %s "$target" 2>/dev/null)" = "$model_size" ] && exit 0
  [ "$(cat "$failed" 2>/dev/null)" = "$model_sha256" ] && exit 0
  work=$1/$stem-fetch
  rm -rf "$work" && mkdir -p "$work" "$models"
}

# checked FILE SIZE SHA256
checked() { [ "$(stat -c %s "$1" 2>/dev/null)" = "$2" ] && [ "$(sha256sum <"$1" | cut -d' ' -f1)" = "$3" ]; }

# model_failed WHY: says so, records the failure and ends the script with success.
model_failed() {
  echo "vorl: $model_what not installed ($1); $model_without; delete $failed to try again" >&2
  echo "$model_sha256" >"$failed"
  rm -rf "$work"
  exit 0
}

# model_install FILE: checks the converted model and puts it in place with its stamp.
model_install() {
  checked "$1" "$model_size" "$model_sha256" || model_failed "the converted model is not the one recorded"
  mv "$1" "$target"
  echo "$model_sha256" >"$stamp"
  rm -f "$failed"
  rm -rf "$work"
}
