#!/usr/bin/env bash
# Builds the Debian packages vorl and vorl-content into build-package/ (or $1): a release build
# for /usr without tests or benchmarks, then CPack. Install them with
#   sudo apt install ./build-package/vorl_*.deb ./build-package/vorl-content_*.deb
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-$root/build-package}
VORL_BUILD_DIR="$out" VORL_CMAKE_ARGS="-DCMAKE_INSTALL_PREFIX=/usr" "$root/scripts/setup.sh" --package
(cd "$out" && cpack -G DEB >/dev/null)
ls "$out"/*.deb
