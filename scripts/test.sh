#!/usr/bin/env bash
# Sets up, builds and runs every test. HV_SANITIZE=1 builds into
# build-asan with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${HV_SANITIZE:-0}" = 1 ]; then
  export HV_BUILD_DIR="${HV_BUILD_DIR:-build-asan}"
  bash scripts/setup.sh -DHV_SANITIZE=ON "$@"
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
else
  bash scripts/setup.sh "$@"
fi
bash scripts/services.sh
ctest --test-dir "${HV_BUILD_DIR:-build}" --output-on-failure --parallel "$(nproc)"
