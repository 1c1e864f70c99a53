#!/usr/bin/env bash
# Puts the built-in image classifier into BUILD/share/vorl/models/resnet50_a1.onnx: fetches the
# weights of timm/resnet50.a1_in1k from the Hugging Face hub by name and pinned revision, checks
# their size and SHA-256, and converts them into an ONNX graph OpenCV reads
# (scripts/resnet_to_onnx.py, Debian's python3-onnx and python3-numpy). Does nothing when the
# model is there already. Without the hub the build goes on: labels then come from the other engines.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mkdir -p "${1:?usage: fetch_classifier.sh BUILD_DIR}" && build=$(cd "$1" && pwd)

repo=timm/resnet50.a1_in1k
revision=767268603ca0cb0bfe326fa87277f19c419566ef
weights_size=102469840
weights_sha256=773525d5821de224f8f30c33377b7a795d7863e08522698200d3217d3f2a41bb
# The converted model: the same values the program checks before it loads it.
header=$root/core/src/content/classifier.h
model_size=$(sed -n 's/.*classifier_size = \([0-9]*\);.*/\1/p' "$header")
model_sha256=$(grep -o '"[0-9a-f]\{64\}"' "$header" | tr -d '"')

models=$build/share/vorl/models
target=$models/resnet50_a1.onnx
stamp=$models/.resnet50_a1.checked  # the hash the model had when it was put there
checked() { [ "$(stat -c %s "$1" 2>/dev/null)" = "$2" ] && [ "$(sha256sum <"$1" | cut -d' ' -f1)" = "$3" ]; }
[ "$(cat "$stamp" 2>/dev/null)" = "$model_sha256" ] && [ "$(stat -c %s "$target" 2>/dev/null)" = "$model_size" ] && exit 0
# A failed fetch is not tried again on every run; deleting this file tries again.
failed=$models/.resnet50_a1.failed
[ "$(cat "$failed" 2>/dev/null)" = "$model_sha256" ] && exit 0

work=$build/classifier-fetch
fail() {
  echo "vorl: image classifier not installed ($1); delete $failed to try again" >&2
  echo "$model_sha256" >"$failed"
  rm -rf "$work"
  exit 0
}
rm -rf "$work" && mkdir -p "$work" "$models"
command -v curl >/dev/null || fail "curl missing"
endpoint=${HF_ENDPOINT:-https://huggingface.co}
echo "vorl: fetching the image classifier ($repo, 98 MB)" >&2
curl -fsSL --retry 1 --max-time "${HF_HUB_DOWNLOAD_TIMEOUT:-300}" -o "$work/model.safetensors" \
  "$endpoint/$repo/resolve/$revision/model.safetensors" 2>"$work/curl.log" ||
  fail "$(tr '\n' ' ' <"$work/curl.log" | sed 's/ *$//')"
checked "$work/model.safetensors" "$weights_size" "$weights_sha256" || fail "the weights' size or SHA-256 is not the one recorded"
/usr/bin/python3 "$root/scripts/resnet_to_onnx.py" "$work/model.safetensors" "$work/model.onnx" 2>"$work/convert.log" ||
  fail "conversion failed: $(tail -n 1 "$work/convert.log")"
checked "$work/model.onnx" "$model_size" "$model_sha256" || fail "the converted model is not the one recorded"
# The weights' licence (Apache-2.0), as the model card states it.
printf 'timm/resnet50.a1_in1k at %s, from the Hugging Face hub: Apache License 2.0\n' "$revision" >"$models/resnet50_a1.LICENSE"
mv "$work/model.onnx" "$target"
echo "$model_sha256" >"$stamp"
rm -f "$failed"
rm -rf "$work"
