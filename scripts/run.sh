#!/usr/bin/env bash
# Sets up, builds and starts Holmvale.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh "$@"
exec "${HV_BUILD_DIR:-build}/bin/holmvale"
