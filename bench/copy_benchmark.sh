#!/bin/bash
# Copies a 1 GiB file of random bytes with `hvtool copy` and with `cp`, best
# of three runs each (the destination removed and the data flushed before
# every run), checks the copy, and prints both throughputs and the ratio of
# their times (target: hvtool at most 1.05x cp's time).
#
#   bench/copy_benchmark.sh [BUILD_DIR] [MIB] [WORK_DIR]
set -euo pipefail
build=${1:-build}
mib=${2:-1024}
hvtool="$build/bin/hvtool"
[ -x "$hvtool" ] || { echo "no $hvtool; build the hvtool target first" >&2; exit 2; }

work=$(mktemp -d "${3:-${TMPDIR:-/tmp}}/hvcopy.XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME"
src="$work/source.bin"
head -c "$((mib * 1024 * 1024))" /dev/urandom >"$src"
sync

best() {  # best wall time in seconds of three runs of "$@" writing $work/copy.bin
  local best=
  for _ in 1 2 3; do
    rm -f "$work/copy.bin"
    sync
    local t0 t1
    t0=$(date +%s.%N)
    "$@"
    t1=$(date +%s.%N)
    cmp -s "$src" "$work/copy.bin" || { echo "copy differs from its source: $*" >&2; exit 1; }
    best=$(python3 -c "t=$t1-$t0; b='$best'; print(t if not b or t<float(b) else b)")
  done
  echo "$best"
}

cp_time=$(best cp "$src" "$work/copy.bin")
hv_time=$(best "$hvtool" copy --yes "$src" "$work/copy.bin")
python3 - "$mib" "$cp_time" "$hv_time" <<'PY'
import sys
mib, cp, hv = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3])
print("cp:     %.3f s  %.0f MiB/s" % (cp, mib / cp))
print("hvtool: %.3f s  %.0f MiB/s" % (hv, mib / hv))
ratio = hv / cp
print("time ratio hvtool/cp: %.3f (target <= 1.05): %s" % (ratio, "met" if ratio <= 1.05 else "NOT met"))
PY
