#!/usr/bin/env bash
# Builds both Debian packages from the build folder and checks what they hold and depend on (OpenCV
# and Tesseract only through vorl-content), and that lintian finds no error or warning in them.
# Argument: the build folder.
set -euo pipefail
build=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp" >"$tmp/log" 2>&1 || { cat "$tmp/log"; fail cpack; }
core=$(echo "$tmp"/vorl_*.deb) content=$(echo "$tmp"/vorl-content_*.deb)
[ -f "$core" ] && [ -f "$content" ] || fail "packages: $(ls "$tmp")"

files() { dpkg-deb -c "$1" | awk '{print $6}'; }
has() { grep -qE "$2" <<<"$1" || fail "$3 lacks $2"; }
lacks() { ! grep -qE "$2" <<<"$1" || fail "$3 holds $2"; }

list=$(files "$core")
for f in '^\./usr/bin/vorl$' 'lib/[^/]+/vorl/libvorl_core\.so$' 'vorl/libvorl_exif\.so$' 'vorl/libvorl_audio\.so$' \
  'vorl/libvorl_pdf\.so$' 'bash-completion/completions/vorl$' 'vendor-completions/_vorl$' \
  'vendor_completions\.d/vorl\.fish$' 'doc/vorl/README\.md$' 'doc/vorl/copyright$' 'doc/vorl/changelog\.gz$' \
  'man1/vorl\.1\.gz$'; do has "$list" "$f" vorl; done
lacks "$list" 'libvorl_vision' vorl
depends=$(dpkg-deb -f "$core" Depends)
for d in libexiv2 libtag libpoppler-cpp libicu libpcre2-8-0 libplist3 libtbb libstdc\\+\\+; do has "$depends" "$d" "vorl Depends"; done
lacks "$depends" 'opencv|tesseract|heif' "vorl Depends"

list=$(files "$content")
has "$list" 'vorl/libvorl_vision\.so$' vorl-content
for f in 'share/vorl/models/$' 'doc/vorl-content/copyright$' 'doc/vorl-content/changelog\.gz$'; do has "$list" "$f" vorl-content; done
# The built-in models go with the content plugin wherever the set-up could fetch them.
if [ -f "$build/share/vorl/models/centernet.pb" ]; then
  for f in 'share/vorl/models/centernet\.pb$' 'share/vorl/models/centernet\.LICENSE$'; do has "$list" "$f" vorl-content; done
fi
if [ -f "$build/share/vorl/models/convnext_t22k.onnx" ]; then
  for f in 'share/vorl/models/convnext_t22k\.onnx$' 'share/vorl/models/convnext_t22k_head\.bin$' \
    'share/vorl/models/convnext_t22k\.LICENSE$'; do has "$list" "$f" vorl-content; done
fi
lacks "$list" '\.centernet\.|\.convnext_t22k' vorl-content
lacks "$list" 'libvorl_core|bin/vorl' vorl-content
depends=$(dpkg-deb -f "$content" Depends)
version=$(dpkg-deb -f "$core" Version)
for d in "vorl \\(= $version\\)" tesseract-ocr-eng opencv-data libopencv libtesseract libheif1; do has "$depends" "$d" "vorl-content Depends"; done
# Each package is told apart by its own synopsis.
[ "$(dpkg-deb -f "$core" Description | head -n 1)" != "$(dpkg-deb -f "$content" Description | head -n 1)" ] ||
  fail "one synopsis for both packages"
# A sanitizer build's binaries link the sanitizers' runtime in place of parts of libc: no package
# anyone ships, and lintian rightly finds fault with them.
if grep -q '^VORL_SANITIZE:BOOL=ON$' "$build/CMakeCache.txt"; then
  echo "lintian skipped: a sanitizer build"
else
  lintian --fail-on error,warning "$core" "$content" >"$tmp/lintian" 2>&1 || { cat "$tmp/lintian"; fail lintian; }
fi

echo "vorl: $(dpkg-deb -f "$core" Depends)"
echo "vorl-content: $depends"
