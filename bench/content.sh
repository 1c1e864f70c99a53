#!/usr/bin/env bash
# Whole-process preview of recipe 33 ("Name scans from their text") and 34 ("Name photos by
# what's in them") over 50 images, on all cores and on one core (taskset -c 0), in one hyperfine
# run so that the ratio holds on a noisy machine. The images (made with ImageMagick, kept in
# CORPUS_DIR): 25 pages of text at 150 dpi and 25 photo-like pictures without text. Each of these
# runs starts without the recognition cache. Then the usual preview and --apply of recipe 33 on
# 36 A4 scans (fresh copies, an empty cache), the second run finding what the first recognised.
#   bench/content.sh [CORPUS_DIR] [scans]    (scans: only the preview and --apply)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-${TMPDIR:-/tmp}/vorl-bench-content}
export VORL_BUILD_DIR=${VORL_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh" --target vorl
vorl=$VORL_BUILD_DIR/cli/vorl

if [ ! -f "$dir/done" ]; then
  mkdir -p "$dir/images"
  for i in $(seq -w 1 25); do
    body=$(for l in $(seq 1 12); do echo "Item $l of order $i: $((l * 7 + 10#$i)) units at $l.50 EUR"; done)
    convert -size 1240x1754 xc:white -font DejaVu-Sans -fill black \
      -pointsize 44 -annotate +120+200 "Invoice $((2000 + 10#$i)) Acme Market" \
      -pointsize 24 -annotate +120+320 "$body" -quality 90 "$dir/images/scan$i.jpg"
    convert -size 1600x1200 -seed "$i" plasma:green-blue -blur 0x1 -quality 85 "$dir/images/IMG_$i.jpg"
  done
  touch "$dir/done"
fi

export HOME=$dir/home TZ=UTC
mkdir -p "$HOME"
cache="$HOME/Library/Application Support/Quorvane/cache"
[ "${2:-}" = scans ] || hyperfine -N -r "${RUNS:-2}" --prepare "rm -rf '$cache'" \
  -n "recipe 33, all cores" "$vorl --recipe 33 $dir/images" \
  -n "recipe 33, one core" "taskset -c 0 $vorl --recipe 33 $dir/images" \
  -n "recipe 34, all cores" "$vorl --recipe 34 $dir/images" \
  -n "recipe 34, one core" "taskset -c 0 $vorl --recipe 34 $dir/images"

if [ ! -f "$dir/scans/done" ]; then
  mkdir -p "$dir/scans"
  for i in $(seq -w 1 36); do
    if [ "$i" -le 25 ]; then cp "$dir/images/scan$i.jpg" "$dir/scans/"; continue; fi
    convert -size 1240x1754 xc:white -font DejaVu-Sans -fill black -pointsize 44 \
      -annotate +120+200 "Receipt $((3000 + 10#$i)) Corner Shop" -pointsize 24 \
      -annotate +120+320 "$(seq -f "Line %g of receipt $i" 1 12)" -quality 90 "$dir/scans/scan$i.jpg"
  done
  touch "$dir/scans/done"
fi
echo "recipe 33 on 36 A4 scans: preview, then --apply (seconds, ${ROUNDS:-3} rounds)"
TIMEFORMAT=%R
for r in $(seq 1 "${ROUNDS:-3}"); do
  rm -rf "$cache" "$dir/work" && mkdir -p "$dir/work" && cp "$dir"/scans/*.jpg "$dir/work/"
  p=$( { time "$vorl" --recipe 33 "$dir/work" >/dev/null; } 2>&1 )
  a=$( { time "$vorl" --recipe 33 --apply "$dir/work" >/dev/null; } 2>&1 )
  echo "round $r: preview $p, apply $a"
done
