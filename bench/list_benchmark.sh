#!/bin/bash
# Lists a generated directory with `hvtool list --sort name` and with `ls -l`,
# alternating the two (bench/alternate.py: min/median/max of wall time, CPU
# time and peak memory, and of their ratios), on all cores and limited to
# two cores with taskset. The entries have spread sizes and modification
# dates over ten years, as real directories do; both must list them all.
# With --memory the peak memory is a target too.
#
#   bench/list_benchmark.sh [BUILD_DIR] [ENTRIES] [RUNS] [--memory] [WORK_DIR]
# Targets: wall <= 0.35x, CPU <= 0.8x, 2-core wall <= 0.6x, memory <= 1.5x;
# at 1,000,000 entries wall <= 0.25x and memory <= 1.0x.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
count=${2:-100000}
runs=${3:-7}
memory=${4:-}
hvtool="$build/bin/hvtool"
[ -x "$hvtool" ] || { echo "no $hvtool; build the hvtool target first" >&2; exit 2; }

work=$(mktemp -d "${5:-${TMPDIR:-/tmp}}/hvlist.XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME"
dir="$work/big"
mkdir "$dir"
# Files of mixed names, sizes, extensions and dates, and one directory in a hundred.
python3 - "$dir" "$count" <<'PY'
import os, random, sys, time
d, n = sys.argv[1], int(sys.argv[2])
random.seed(17)
exts = ["txt", "c", "h", "doc", "exe", "dat", "png", ""]
now = time.time()
for i in range(n):
    name = "%s%06d" % (random.choice(["Alpha", "beta", "Gamma", "delta", "file", "Report"]), random.randrange(10**6))
    name += "_%d" % i
    path = os.path.join(d, name)
    if i % 100 == 0:
        os.mkdir(path)
    else:
        e = random.choice(exts)
        if e:
            path += "." + e
        with open(path, "wb") as f:
            f.write(b"x" * random.randrange(4096))
    t = now - random.randrange(10 * 365 * 86400)
    os.utime(path, (t, t))
PY

# The two list the same entries: ls -l's lines but its total, hvtool's lines.
entries=$(ls -A "$dir" | wc -l)
shown=$("$hvtool" list "$dir" --sort name | wc -l)
[ "$shown" -eq "$entries" ] || { echo "hvtool list shows $shown entries of $entries" >&2; exit 1; }

targets=(--target wall:0.35 --target cpu:0.8)
[ "$count" -ge 1000000 ] && targets=(--target wall:0.25)
[ -n "$memory" ] && targets+=(--target "memory:$([ "$count" -ge 1000000 ] && echo 1.0 || echo 1.5)")
echo "$entries entries, $(nproc) cores here"
python3 "$here/alternate.py" --title "list, all cores" --runs "$runs" "${targets[@]}" \
  --a "hvtool list" "$hvtool list $dir --sort name" --b "ls -l" "ls -l $dir"
python3 "$here/alternate.py" --title "list, 2 cores" --runs "$runs" --target wall:0.6 \
  --a "hvtool list" "taskset -c 0,1 $hvtool list $dir --sort name" --b "ls -l" "taskset -c 0,1 ls -l $dir"
