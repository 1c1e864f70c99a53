#!/usr/bin/env bash
# Installs vorl into a temporary prefix, moves the installed tree elsewhere and runs it from another
# folder with the build folder out of reach: a preview that reads EXIF and one that recognises
# text. Arguments: the build folder and the source folder.
set -euo pipefail
build=$(cd "$1" && pwd) src=$(cd "$2" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Stripped, as a package ships it: debug information names the folders it was built in.
cmake --install "$build" --prefix "$tmp/first" --strip >/dev/null
mv "$tmp/first" "$tmp/usr"  # nothing may depend on where it was installed
prefix=$tmp/usr
libdir=$(cd "$prefix" && echo lib/*/vorl)
for f in bin/vorl "$libdir/libvorl_core.so" "$libdir/libvorl_exif.so" "$libdir/libvorl_audio.so" \
  "$libdir/libvorl_pdf.so" "$libdir/libvorl_vision.so" share/man/man1/vorl.1.gz \
  share/bash-completion/completions/vorl share/zsh/vendor-completions/_vorl \
  share/fish/vendor_completions.d/vorl.fish share/doc/vorl/README.md share/doc/vorl/copyright; do
  [ -f "$prefix/$f" ] || fail "$f not installed"
done
[ -d "$prefix/share/vorl/models" ] || fail "no models folder"
if grep -rlF -e "$build" -e "$tmp/first" "$prefix"; then fail "a build or install path is compiled in"; fi
readelf -d "$prefix/bin/vorl" | grep -qF "[\$ORIGIN/../$libdir]" || fail "vorl's RUNPATH: $(readelf -d "$prefix/bin/vorl" | grep PATH)"

mkdir "$tmp/home" "$tmp/work"
cp "$src/tests/fixtures/content/receipt-sideways.jpg" "$tmp/work/phone.jpg"
cp "$src/tests/fixtures/content/receipt.png" "$tmp/work/scan.png"
cd "$tmp/work"
# Runs the installed vorl with the build folder hidden behind an empty file system where a mount
# namespace can be had (the RUNPATH check above covers the rest).
run() {
  if unshare -m --propagation private true 2>/dev/null; then
    HOME="$tmp/home" TZ=UTC unshare -m --propagation private \
      sh -c 'mount -t tmpfs tmpfs "$0" && exec "$@"' "$build" "$prefix/bin/vorl" "$@"
  else
    HOME="$tmp/home" TZ=UTC "$prefix/bin/vorl" "$@"
  fi
}
out=$(run --version) && [ "$out" = "vorl $(sed -n 's/^project(vorl VERSION \([^ ]*\).*/\1/p' "$src/CMakeLists.txt")" ] ||
  fail "--version: $out"
out=$(run --json '[{"type": "set_name", "text": "{orientation}"}]' phone.jpg 2>&1)
[ "$out" = "phone.jpg -> row 0 at right and column 0 at top.jpg" ] || fail "EXIF preview: $out"
out=$(run --recipe 33 scan.png 2>&1)
case $out in "scan.png -> "*ACME*2291*.png) ;; *) fail "text recognition preview: $out" ;; esac
# The built-in models installed under share/vorl/models are found from the installed core.
if [ -f "$build/share/vorl/models/centernet.pb" ] && [ -f "$build/share/vorl/models/convnext_t22k.onnx" ]; then
  cp "$src/tests/fixtures/content/astronaut.jpg" "$tmp/work/photo.jpg"
  out=$(run --recipe 34 photo.jpg 2>&1)
  [ "$out" = "photo.jpg -> face person.jpg" ] || fail "labels preview: $out"
fi
echo "installed vorl works from $prefix"
