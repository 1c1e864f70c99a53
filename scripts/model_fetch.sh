# Shared by the scripts that put a built-in model into BUILD/share/vorl/models (sourced, not run).
# A model's files are checked by the size and SHA-256 the program itself checks before it loads
# them (the constants NAME_size and NAME_sha256 in its header); a stamp beside each records the
# hash it had when it was put there, so a later set-up does nothing. A failed fetch is recorded too
# and not tried again on every run: deleting that record tries again. Set-up goes on either way.

# model_setup BUILD HEADER "what it is" "what runs without it" FILE=NAME...: sets models and work
# (a fresh scratch folder); exits when every FILE is in place, or when its fetch failed before.
model_setup() {
  local build=$1
  models=$build/share/vorl/models
  model_header=$2 model_what=$3 model_without=$4
  shift 4
  model_files=("$@")
  local entry all=1
  for entry in "${model_files[@]}"; do
    recorded "${entry%%=*}"
    [ "$(cat "$models/.${entry%%.*}.checked" 2>/dev/null)" = "$model_sha256" ] &&
      [ "$(stat -c %s "$models/${entry%%=*}" 2>/dev/null)" = "$model_size" ] || all=0
  done
  [ "$all" = 1 ] && exit 0
  first=${model_files[0]%%=*}
  failed=$models/.${first%%.*}.failed
  recorded "$first"
  [ "$(cat "$failed" 2>/dev/null)" = "$model_sha256" ] && exit 0
  work=$build/${first%%.*}-fetch
  rm -rf "$work" && mkdir -p "$work" "$models"
}

# recorded FILE: sets model_size and model_sha256 to what the header records for FILE.
recorded() {
  local entry name=
  for entry in "${model_files[@]}"; do [ "${entry%%=*}" = "$1" ] && name=${entry#*=}; done
  model_size=$(sed -n "s/.* ${name}_size = \([0-9]*\);.*/\1/p" "$model_header")
  model_sha256=$(grep -A1 " ${name}_sha256 =" "$model_header" | grep -o '"[0-9a-f]\{64\}"' | tr -d '"')
}

# checked FILE SIZE SHA256
checked() { [ "$(stat -c %s "$1" 2>/dev/null)" = "$2" ] && [ "$(sha256sum <"$1" | cut -d' ' -f1)" = "$3" ]; }

# model_failed WHY: says so, records the failure and ends the script with success.
model_failed() {
  echo "vorl: $model_what not installed ($1); $model_without; delete $failed to try again" >&2
  recorded "$first"
  echo "$model_sha256" >"$failed"
  rm -rf "$work"
  exit 0
}

# model_install: checks the converted files, WORK/FILE for each FILE of model_setup's list, and
# puts them in place with their stamps.
model_install() {
  local entry f
  for entry in "${model_files[@]}"; do
    f=${entry%%=*}
    recorded "$f"
    checked "$work/$f" "$model_size" "$model_sha256" || model_failed "the converted model is not the one recorded"
  done
  for entry in "${model_files[@]}"; do
    f=${entry%%=*}
    recorded "$f"
    mv "$work/$f" "$models/$f"
    echo "$model_sha256" >"$models/.${f%%.*}.checked"
  done
  rm -f "$failed"
  rm -rf "$work"
}
