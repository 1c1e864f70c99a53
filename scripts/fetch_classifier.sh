#!/usr/bin/env bash
# Puts the built-in image classifier into BUILD/share/vorl/models: fetches the weights of
# timm/convnext_tiny.fb_in22k from the Hugging Face hub by name and pinned revision, checks their
# size and SHA-256, and converts them (scripts/convnext_to_onnx.py, Debian's python3-onnx and
# python3-numpy) into convnext_t22k.onnx, an ONNX graph OpenCV reads, and convnext_t22k_head.bin,
# the classifier on its features. Does nothing when both are there already. Without the hub the
# build goes on: labels then come from the other engines.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mkdir -p "${1:?usage: fetch_classifier.sh BUILD_DIR}" && build=$(cd "$1" && pwd)

repo=timm/convnext_tiny.fb_in22k
revision=342f2588bb2ea79d793d0712c9be16ec6ae0149a
weights_size=178481432
weights_sha256=2b40f8d53b566a8c08c0c75f93ff5ac6fa33bd213afb27ee40766af7ffe5943b
. "$root/scripts/model_fetch.sh"
model_setup "$build" "$root/core/src/content/classifier.h" "image classifier" "labels come from the other engines" \
  convnext_t22k.onnx=classifier convnext_t22k_head.bin=classifier_head
command -v curl >/dev/null || model_failed "curl missing"
endpoint=${HF_ENDPOINT:-https://huggingface.co}
echo "vorl: fetching the image classifier ($repo, 170 MB)" >&2
curl -fsSL --retry 1 --max-time "${HF_HUB_DOWNLOAD_TIMEOUT:-300}" -o "$work/model.safetensors" \
  "$endpoint/$repo/resolve/$revision/model.safetensors" 2>"$work/curl.log" ||
  model_failed "$(tr '\n' ' ' <"$work/curl.log" | sed 's/ *$//')"
checked "$work/model.safetensors" "$weights_size" "$weights_sha256" || model_failed "the weights' size or SHA-256 is not the one recorded"
/usr/bin/python3 "$root/scripts/convnext_to_onnx.py" "$work/model.safetensors" "$work/convnext_t22k.onnx" \
  "$work/convnext_t22k_head.bin" 2>"$work/convert.log" || model_failed "conversion failed: $(tail -n 1 "$work/convert.log")"
# The weights' licence (Apache-2.0), as the model card states it.
printf 'timm/convnext_tiny.fb_in22k at %s, from the Hugging Face hub: Apache License 2.0\n' "$revision" >"$models/convnext_t22k.LICENSE"
model_install
