#!/bin/bash
# Puts a 1 MB file onto a fresh 1.44 MB floppy image and gets it back, with
# `hvtool fat` and with mtools' `mcopy -i`, alternating the two for RUNS
# rounds; checks every copy (fsck.fat, cmp) and prints the median times side
# by side with their ratios (target: hvtool at most 1.5x mcopy). Whole
# processes are timed, as a user or a script would run them.
#
#   bench/fat_benchmark.sh [BUILD_DIR] [RUNS] [WORK_DIR]
set -euo pipefail
build=${1:-build}
runs=${2:-21}
hvtool="$build/bin/hvtool"
[ -x "$hvtool" ] || { echo "no $hvtool; build the hvtool target first" >&2; exit 2; }
for tool in mcopy mkfs.fat fsck.fat; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (packages mtools, dosfstools)" >&2; exit 2; }
done

work=$(mktemp -d "${3:-${TMPDIR:-/tmp}}/hvfat.XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export MTOOLS_SKIP_CHECK=1
mkdir -p "$HOME"
head -c 1048576 /dev/urandom >"$work/data.bin"
mkfs.fat -C --invariant "$work/empty.img" 1440 >/dev/null
cp "$work/empty.img" "$work/full.img"
mcopy -i "$work/full.img" "$work/data.bin" ::/DATA.BIN

now() { date +%s%N; }
# elapsed NAME COMMAND...: runs the command, appends its wall time (ns) to $work/NAME.
elapsed() {
  local name=$1 t0 t1
  shift
  t0=$(now)
  "$@"
  t1=$(now)
  echo $((t1 - t0)) >>"$work/$name"
}
check_put() {
  fsck.fat -n "$work/put.img" >/dev/null || { echo "fsck.fat fails after $1 put" >&2; exit 1; }
  mcopy -n -i "$work/put.img" ::/DATA.BIN "$work/check.bin"
  cmp -s "$work/data.bin" "$work/check.bin" || { echo "$1 put wrote other bytes" >&2; exit 1; }
}
check_get() {
  cmp -s "$work/data.bin" "$work/got.bin" || { echo "$1 get read other bytes" >&2; exit 1; }
  rm -f "$work/got.bin"
}

for ((i = 0; i < runs; i++)); do
  cp "$work/empty.img" "$work/put.img"
  elapsed put_mcopy mcopy -i "$work/put.img" "$work/data.bin" ::/DATA.BIN
  check_put mcopy
  cp "$work/empty.img" "$work/put.img"
  elapsed put_hvtool "$hvtool" fat "$work/put.img" put "$work/data.bin" DATA.BIN
  check_put hvtool
  elapsed get_mcopy mcopy -n -i "$work/full.img" ::/DATA.BIN "$work/got.bin"
  check_get mcopy
  elapsed get_hvtool "$hvtool" fat "$work/full.img" get DATA.BIN "$work/got.bin"
  check_get hvtool
done

median() { sort -n "$work/$1" | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
printf '%-22s %10s %10s %7s  %s\n' "1 MB on a 1.44 MB image" "hvtool" "mcopy" "ratio" "(target <= 1.5x)"
for op in put get; do
  hv=$(median "${op}_hvtool") mc=$(median "${op}_mcopy")
  awk -v op="$op" -v hv="$hv" -v mc="$mc" 'BEGIN {
    r = hv / mc
    printf "%-22s %8.1fms %8.1fms %6.2fx  %s\n", "fat " op, hv / 1e6, mc / 1e6, r, (r <= 1.5 ? "met" : "NOT met")
  }'
done
echo "(medians of $runs alternating runs)"
