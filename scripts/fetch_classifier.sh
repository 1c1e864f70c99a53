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
. "$root/scripts/model_fetch.sh"
model_setup "$build" resnet50_a1.onnx "$root/core/src/content/classifier.h" classifier \
  "image classifier" "labels come from the other engines"
command -v curl >/dev/null || model_failed "curl missing"
endpoint=${HF_ENDPOINT:-https://huggingface.co}
echo "vorl: fetching the image classifier ($repo, 98 MB)" >&2
curl -fsSL --retry 1 --max-time "${HF_HUB_DOWNLOAD_TIMEOUT:-300}" -o "$work/model.safetensors" \
  "$endpoint/$repo/resolve/$revision/model.safetensors" 2>"$work/curl.log" ||
  model_failed "$(tr '\n' ' ' <"$work/curl.log" | sed 's/ *$//')"
checked "$work/model.safetensors" "$weights_size" "$weights_sha256" || model_failed "the weights' size or SHA-256 is not the one recorded"
/usr/bin/python3 "$root/scripts/resnet_to_onnx.py" "$work/model.safetensors" "$work/model.onnx" 2>"$work/convert.log" ||
  model_failed "conversion failed: $(tail -n 1 "$work/convert.log")"
# The weights' licence (Apache-2.0), as the model card states it.
printf 'timm/resnet50.a1_in1k at %s, from the Hugging Face hub: Apache License 2.0\n' "$revision" >"$models/resnet50_a1.LICENSE"
model_install "$work/model.onnx"
