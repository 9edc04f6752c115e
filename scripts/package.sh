#!/usr/bin/env bash
# Sets up and builds as scripts/setup.sh does, then makes the Debian package
# $HV_BUILD_DIR/holmvale_VERSION_ARCH.deb (default build/) from the install
# rules with CPack; prints its path. Install it with
#   sudo apt install ./build/holmvale_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh "$@"
build="${HV_BUILD_DIR:-build}"
rm -f "$build"/holmvale_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/holmvale_*.deb
