#!/usr/bin/env bash
# Recipe 33 ("Name scans from their text") on 20 generated scans with a known title: invoices,
# letters and receipts on A4 at 150, 200 or 300 dpi, each turned by 1 to 3 degrees, with noise,
# stored as JPEG at quality 60; three of them photographed (perspective, uneven light, a desk
# around the page). Prints per scan the name vorl gives and whether its words are the title's
# first five, then the share right and whether every big heading was kept. The noise is drawn
# from seeds: SEED (0 unless set) picks another set of the same 20 pages.
#   [SEED=N] bench/content_scans.sh [DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seed=${SEED:-0}
dir=${1:-${TMPDIR:-/tmp}/vorl-bench-scans-$seed}
export VORL_BUILD_DIR=${VORL_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh" --target vorl
vorl=$VORL_BUILD_DIR/cli/vorl

# kind|heading (set large)|the line under it|expected name
scans=(
  "invoice|ACME INDUSTRIAL SUPPLY|Invoice No 2291   Date 14 March 2026|ACME INDUSTRIAL SUPPLY Invoice No"
  "invoice|NORTHWIND TRADERS|Invoice 4410   Customer 118|NORTHWIND TRADERS Invoice 4410 Customer"
  "invoice|BLUE RIVER FREIGHT|Invoice 7702   Due 30 April|BLUE RIVER FREIGHT Invoice 7702"
  "letter|Hallam and Sons|Dear Ms Miller,|Hallam and Sons Dear Ms"
  "receipt|CORNER SHOP|Receipt 3012   Till 4|CORNER SHOP Receipt 3012 Till"
  "invoice|Fabrikam Office Goods|Invoice 5520|Fabrikam Office Goods Invoice 5520"
  "letter|City of Lindale|Parking permit renewal|City of Lindale Parking permit"
  "receipt|GREEN GROCER|Receipt 881   Cash|GREEN GROCER Receipt 881 Cash"
  "invoice|Contoso Garden Supplies|Invoice 3347   Order 92|Contoso Garden Supplies Invoice 3347"
  "letter|Westbrook Dental Practice|Appointment reminder|Westbrook Dental Practice Appointment reminder"
  "invoice|ORION ELECTRICAL|Invoice 6120   Date 2 May 2026|ORION ELECTRICAL Invoice 6120 Date"
  "receipt|HARBOUR CAFE|Receipt 204   Table 7|HARBOUR CAFE Receipt 204 Table"
  "letter|Meadow Lane School|Term dates 2026|Meadow Lane School Term dates"
  "invoice|Summit Roofing|Invoice 9031   Job 14|Summit Roofing Invoice 9031 Job"
  "receipt|BAKER STREET PHARMACY|Receipt 5567|BAKER STREET PHARMACY Receipt 5567"
  "letter|Riverside Insurance|Policy 77120 renewal|Riverside Insurance Policy 77120 renewal"
  "invoice|Tailspin Toys|Invoice 1188   Date 9 June 2026|Tailspin Toys Invoice 1188 Date"
  "invoice|LAKESIDE PRINTING|Invoice 2750   Proof 3|LAKESIDE PRINTING Invoice 2750 Proof"
  "letter|Dr Anna Berg|Referral for Mr Holt|Dr Anna Berg Referral for"
  "receipt|FUEL STOP 24|Receipt 6631   Pump 5|FUEL STOP 24 Receipt 6631"
)
dpis=(150 200 300)

if [ ! -f "$dir/done" ]; then
  rm -rf "$dir" && mkdir -p "$dir/scans"
  for i in "${!scans[@]}"; do
    IFS='|' read -r kind heading sub _ <<<"${scans[$i]}"
    dpi=${dpis[$((i % 3))]}
    w=$((827 * dpi / 100)) h=$((1169 * dpi / 100))
    angle=$(awk -v i="$i" 'BEGIN { a = 1 + (i % 5) * 0.5; print (i % 2 ? a : -a) }')
    body=$(for l in 1 2 3 4 5 6 7 8; do echo "Item $l, $kind line $((l * 13 + i)) of the order   $((l * 7)).50"; done)
    n=$(printf '%02d' $((i + 1)))
    convert -density "$dpi" -units PixelsPerInch -size "${w}x${h}" xc:white -fill black \
      -font DejaVu-Sans-Bold -pointsize 30 -annotate "+$((dpi * 8 / 10))+$((dpi * 15 / 10))" "$heading" \
      -font DejaVu-Sans -pointsize 12 -annotate "+$((dpi * 8 / 10))+$((dpi * 22 / 10))" "$sub" \
      -pointsize 10 -interline-spacing 6 -annotate "+$((dpi * 8 / 10))+$((dpi * 30 / 10))" "$body" \
      -background white -rotate "$angle" -gravity center -extent "${w}x${h}" \
      -seed $((seed * 100 + i + 1)) -attenuate 0.4 +noise Gaussian -colorspace Gray "$dir/page.png"
    if [ $((i % 7)) -eq 6 ]; then
      # Photographed: the page on a grey desk, seen at an angle, lit from one side.
      convert "$dir/page.png" -resize 50% -bordercolor '#6b6258' -border 120 \
        -distort Perspective "0,0 40,20  $((w / 2 + 240)),0 $((w / 2 + 200)),60  0,$((h / 2 + 240)) 0,$((h / 2 + 240))  $((w / 2 + 240)),$((h / 2 + 240)) $((w / 2 + 240)),$((h / 2 + 200))" \
        \( +clone -sparse-color Barycentric "0,0 gray90 %w,%h gray55" \) -compose Multiply -composite \
        -quality 60 "$dir/scans/scan$n.jpg"
    else
      convert "$dir/page.png" -quality 60 "$dir/scans/scan$n.jpg"
    fi
  done
  rm -f "$dir/page.png"
  touch "$dir/done"
fi

export HOME=$dir/home TZ=UTC
rm -rf "$HOME" && mkdir -p "$HOME"
names=$("$vorl" --recipe 33 "$dir/scans" 2>/dev/null)
right=0 headings=0 big=0
for i in "${!scans[@]}"; do
  IFS='|' read -r kind heading _ expected <<<"${scans[$i]}"
  n=$(printf '%02d' $((i + 1)))
  got=$(grep -F "scan$n.jpg -> " <<<"$names" | sed 's/.* -> //; s/\.jpg.*//')
  ok=no
  [ "$got" = "$expected" ] && ok=yes && right=$((right + 1))
  if [ "$kind" = invoice ] && [ $big -lt 3 ]; then  # the first three invoices: is the heading there?
    big=$((big + 1))
    [[ "$got" == "$heading"* ]] && headings=$((headings + 1))
  fi
  printf '%s %-8s %-3s %s\n' "scan$n.jpg" "$kind" "$ok" "$got"
done
echo "title words right: $right of ${#scans[@]}; headings of the first three invoices kept: $headings of 3"
