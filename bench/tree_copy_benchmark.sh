#!/bin/bash
# Copies a generated tree of small files (default 20,000 files of 1-8 KB in
# 200 directories) with `hvtool copy --yes SRC DSTDIR` (the transfer engine a
# directory drop runs) and with `cp -r SRC DSTDIR`, alternating the two, the
# destination removed and written data flushed (sync) before every run, on
# all cores and limited to two with taskset. Checks a copy of each against
# its source first, then prints min/median/max of wall and CPU time and of
# their ratios (bench/alternate.py).
#
#   bench/tree_copy_benchmark.sh [BUILD_DIR] [FILES] [RUNS] [WORK_DIR]
# Targets: hvtool at most 1.0x cp -r's wall time and 1.2x its CPU time.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
files=${2:-20000}
runs=${3:-7}
hvtool="$build/bin/hvtool"
[ -x "$hvtool" ] || { echo "no $hvtool; build the hvtool target first" >&2; exit 2; }

work=$(mktemp -d "${4:-${TMPDIR:-/tmp}}/hvtree.XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME"
src="$work/tree"
python3 - "$src" "$files" <<'PY'
import os, random, sys
root, n = sys.argv[1], int(sys.argv[2])
random.seed(23)
dirs = 200
for d in range(dirs):
    os.makedirs(os.path.join(root, "dir%03d" % d))
for i in range(n):
    path = os.path.join(root, "dir%03d" % (i % dirs), "file%05d.dat" % i)
    with open(path, "wb") as f:
        f.write(os.urandom(random.randint(1024, 8192)))
PY
sync

out="$work/out"
fresh="rm -rf '$out' && mkdir '$out' && sync"
for tool in "$hvtool copy --yes" "cp -r"; do
  bash -c "$fresh"
  $tool "$src" "$out" >/dev/null 2>&1
  diff -r -q "$src" "$out/tree" >/dev/null || { echo "the copy by $tool differs from its source" >&2; exit 1; }
done
echo "tree: $files files of 1-8 KB in 200 directories; copies checked against the source"

for cores in all 2; do
  pin=""
  [ "$cores" = 2 ] && pin="taskset -c 0,1 "
  python3 "$here/alternate.py" --title "tree copy, $cores cores ($(nproc) here)" --runs "$runs" --prepare "$fresh" \
    --target wall:1.0 --target cpu:1.2 \
    --a "hvtool copy" "$pin$hvtool copy --yes $src $out" --b "cp -r" "${pin}cp -r $src $out"
done
