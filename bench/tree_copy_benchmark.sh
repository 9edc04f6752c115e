#!/bin/bash
# Copies a generated tree of small files (default 20,000 files of 1-8 KB in
# 200 directories) with `hvtool copy --yes SRC DSTDIR` (the transfer engine a
# directory drop runs) and with `cp -r SRC DSTDIR`, alternating the two, the
# destination removed and the page cache of the written data flushed before
# every run. Checks each copy against its source and prints the medians of
# wall time and their ratio.
#
#   bench/tree_copy_benchmark.sh [BUILD_DIR] [FILES] [RUNS] [WORK_DIR]
# Target: hvtool at most 1.2x cp -r's wall time.
set -euo pipefail
build=${1:-build}
files=${2:-20000}
runs=${3:-5}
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

python3 - "$runs" "$work" "$src" "$hvtool" <<'PY'
import os, shutil, statistics, subprocess, sys, time
runs, work, src, hv = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]

def run(cmd, dst):
    shutil.rmtree(dst, ignore_errors=True)
    os.mkdir(dst)
    os.sync()
    t0 = time.perf_counter()
    subprocess.run(cmd + [src, dst], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    wall = time.perf_counter() - t0
    out = subprocess.run(["diff", "-r", "-q", src, os.path.join(dst, "tree")], capture_output=True)
    if out.returncode != 0:
        sys.exit("copy differs from its source: %s\n%s" % (" ".join(cmd), out.stdout.decode()[:2000]))
    return wall

cp, hvl = ["cp", "-r"], [hv, "copy", "--yes"]
times = {"cp": [], "hv": []}
for _ in range(runs):
    times["cp"].append(run(cp, os.path.join(work, "out-cp")))
    times["hv"].append(run(hvl, os.path.join(work, "out-hv")))
c, h = statistics.median(times["cp"]), statistics.median(times["hv"])
print("tree copy of %s, %d alternating runs, medians" % (src, runs))
print("cp -r          %.3f s" % c)
print("hvtool copy    %.3f s" % h)
print("ratio hvtool/cp -r %.2f (target <= 1.2): %s" % (h / c, "met" if h / c <= 1.2 else "NOT met"))
PY
