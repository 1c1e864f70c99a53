#!/usr/bin/env bash
# Recipe 34 ("Name photos by what's in them") on the corpus's camera photos: the name each gets
# (judge them by looking: bench/vision_results.md), seconds per photo on one core and peak memory on
# one core and on all, each from an empty word cache; then a preview and the --apply after it on
# copies, the second finding every photo's words in the cache. The machine is shared: each figure is
# the median of ROUNDS (3) interleaved rounds.
#   bench/vision_photos.sh [CORPUS_DIR]
#   BEFORE=path/to/vorl adds another build's rows (its own models beside it), in the same rounds
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=${1:-/work/shared/corpus}
export VORL_BUILD_DIR=${VORL_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh" --target vorl
vorl=$VORL_BUILD_DIR/cli/vorl

photos=(
  exif-samples/jpg/Reconyx_HC500_Hyperfire.jpg exif-samples/jpg/exif-org/canon-ixus.jpg
  exif-samples/jpg/exif-org/fujifilm-dx10.jpg exif-samples/jpg/exif-org/fujifilm-mx1700.jpg
  exif-samples/jpg/exif-org/kodak-dc240.jpg exif-samples/jpg/exif-org/olympus-c960.jpg
  exif-samples/jpg/exif-org/olympus-d320l.jpg exif-samples/jpg/exif-org/ricoh-rdc5300.jpg
  exif-samples/jpg/exif-org/sanyo-vpcg250.jpg exif-samples/jpg/exif-org/sony-cybershot.jpg
  exif-samples/jpg/exif-org/sony-d700.jpg exif-samples/jpg/gps/DSCN0010.jpg exif-samples/jpg/gps/DSCN0021.jpg
  exif-samples/jpg/gps/DSCN0042.jpg exif-samples/jpg/hdr/canon_hdr_YES.jpg exif-samples/jpg/hdr/iphone_hdr_YES.jpg
  exif-samples/jpg/mobile/HMD_Nokia_8.3_5G.jpg exif-samples/jpg/mobile/jolla.jpg
  exif-samples/jpg/orientation/landscape_1.jpg exif-samples/jpg/orientation/landscape_2.jpg
  exif-samples/jpg/orientation/landscape_3.jpg exif-samples/jpg/orientation/landscape_4.jpg
  exif-samples/jpg/orientation/landscape_5.jpg exif-samples/jpg/orientation/landscape_6.jpg
  exif-samples/jpg/orientation/landscape_7.jpg exif-samples/jpg/orientation/landscape_8.jpg
  exif-samples/jpg/tests/11-tests.jpg exif-samples/jpg/tests/22-canon_tags.jpg
  exif-samples/jpg/tests/32-lens_data.jpeg exif-samples/jpg/tests/45-gps_ifd.jpg
  exiv2/DSC_3079.jpg exiv2/FurnaceCreekInn.jpg exiv2/Reagan.jpg exiv2/exiv2-bug1026.jpg
  exiv2/exiv2-bug876.jpg exiv2/exiv2-bug937.jpg
  exif-samples/heic/IMG_5195.HEIC exif-samples/heic/mobile/iphone_13_pro_max.HEIC exiv2/IMG_3578.heic
)
dir=${TMPDIR:-/tmp}/vorl-bench-photos
rm -rf "$dir" && mkdir -p "$dir/photos" "$dir/home"
for p in "${photos[@]}"; do cp "$corpus/$p" "$dir/photos/${p//\//_}"; done
export HOME=$dir/home TZ=UTC
cache="$HOME/Library/Application Support/Quorvane/cache"

run() {  # LABEL VORL [taskset -c CPUS]: one round of recipe 34 from an empty cache
  local label=$1 bin=$2
  shift 2
  rm -rf "$cache"
  /usr/bin/time -f "%e %M" -o "$dir/time" "$@" "$bin" --recipe 34 "$dir/photos" >"$dir/names.$label" 2>"$dir/err.$label"
  echo "$label $(cat "$dir/time")" >>"$dir/rounds"
}
builds=("now:$vorl")
[ -n "${BEFORE:-}" ] && builds=("before:$BEFORE" "${builds[@]}")
rm -f "$dir/rounds"
for ((round = 0; round < ${ROUNDS:-3}; round++)); do
  for b in "${builds[@]}"; do
    run "${b%%:*}-all" "${b#*:}"
    run "${b%%:*}-one" "${b#*:}" taskset -c 0
  done
done
for b in "${builds[@]}"; do
  echo "== ${b%%:*}: names"
  sed "s|$dir/photos/||g" "$dir/names.${b%%:*}-all"
  cat "$dir/err.${b%%:*}-all"
  for cores in all one; do
    label=${b%%:*}-$cores
    # Medians of the rounds: seconds, then peak memory.
    median() { awk -v l="$label" -v f="$1" '$1 == l { print $f }' "$dir/rounds" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
    secs=$(median 2) kb=$(median 3)
    printf '%-12s %6.1f s  %5.2f s/photo  peak %4d MB\n' "$label" "$secs" \
      "$(awk -v s="$secs" -v n="${#photos[@]}" 'BEGIN { print s / n }')" $((kb / 1024))
  done
done

# A preview, then --apply on the same files: the second run reads the words from the cache.
rm -rf "$cache"
TIMEFORMAT=%R
p=$( { time "$vorl" --recipe 34 "$dir/photos" >/dev/null 2>&1; } 2>&1 )
a=$( { time "$vorl" --recipe 34 --auto-fix --skip-errors --apply "$dir/photos" >/dev/null 2>&1 || true; } 2>&1 )
echo "preview $p s, then --apply $a s"
