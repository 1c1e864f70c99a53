#!/usr/bin/env bash
# Runs every example of the manual page (rendered, as a reader sees it) and of the README's command
# blocks, as printed, in a folder of sample files with its own HOME and a fixed TZ: each must
# succeed. Arguments: the build folder and the source folder.
set -euo pipefail
build=$(cd "$1" && pwd) src=$(cd "$2" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The examples: the manual's EXAMPLES entries, then the README's lines that start with ./vorl.
man_examples=$(groff -man -Tutf8 -P-c -rLL=300n "$src/docs/vorl.1" 2>/dev/null | col -b |
  sed -n '/^EXAMPLES/,/^SEE ALSO/p' | sed -n 's/^       \(vorl .*\|find .*\)$/\1/p')
readme_examples=$(awk '/^```/ { block = !block; next } block && /^\.\/vorl / { print }' "$src/README.md")
[ "$(wc -l <<<"$man_examples")" -ge 6 ] || fail "manual examples not found: $man_examples"
[ "$(wc -l <<<"$readme_examples")" -ge 6 ] || fail "README examples not found: $readme_examples"

# Sample files the examples name.
# An editor that keeps the plan as it is, for --edit; no terminal to wait on.
export HOME=$tmp/home TZ=UTC LC_ALL=C.UTF-8 EDITOR=true VISUAL=true
work=$tmp/work
mkdir -p "$HOME/Downloads" "$work/Photos" "$work/Photos/2024"
cp "$src/tests/fixtures/content/receipt.png" "$HOME/Downloads/Scan  Copy (1).png"
echo notes >"$HOME/Downloads/My Notes.txt"
cp "$src/tests/fixtures/content/receipt-sideways.jpg" "$work/Photos/IMG_0001.JPG"
cp "$src/tests/fixtures/content/receipt-sideways.jpg" "$work/Photos/2024/IMG_0002.jpg"
for n in "b side" "a side"; do echo "$n" >"$work/$n.mp3"; done
printf 'a side.mp3,A Side.mp3\n' >"$work/names.csv"
mkdir -p "$work/Downloads" "$work/Trips/Day 1" && echo d >"$work/Downloads/Read Me.txt"
# A batch of the id the README names, for its --undo examples: it renamed old.txt to new.txt.
history="$HOME/Library/Application Support/Quorvane/history"
mkdir -p "$history" && chmod -R go-w "$HOME" && echo n >"$work/new.txt"
printf '{\n  "pairs": [\n    [\n      "old.txt",\n      "new.txt"\n    ]\n  ],\n  "copy": false,\n  "times": []\n}' \
  >"$history/20270104-194512.123456.json"
ln -s "$build/cli/vorl" "$work/vorl"  # the README's ./vorl
export PATH=$build/cli:$PATH            # the manual's vorl

cd "$work"
while IFS= read -r example; do
  # "$@" of the script example is one file.
  if ! out=$(timeout 60 bash -c "$example" example "./b side.mp3" 2>&1 </dev/null); then
    fail "$example: $out"
  fi
  case $out in *"unknown option"* | *"no such file"*) fail "$example: $out" ;; esac
done <<<"$man_examples
$readme_examples"
echo "$(wc -l <<<"$man_examples") manual and $(wc -l <<<"$readme_examples") README examples ran"
