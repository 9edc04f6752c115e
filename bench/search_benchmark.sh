#!/bin/bash
# Compares File Search with the standard tools on one generated tree, side by
# side in one run, page cache warm: `hvtool search START PATTERN` against
# `find START -iname PATTERN`, and `hvtool search START '*' --text STRING
# --case` against `grep -rlF STRING START`. The two commands of a pair run
# alternately; medians are compared (targets: names at most 1.2x find,
# text at most 1.0x grep).
#
#   bench/search_benchmark.sh [BUILD_DIR] [FILES] [DIRECTORIES] [RUNS] [WORK_DIR]
set -euo pipefail
build=${1:-build}
files=${2:-200000}
dirs=${3:-2000}
runs=${4:-7}
hvtool="$build/bin/hvtool"
[ -x "$hvtool" ] || { echo "no $hvtool; build the hvtool target first" >&2; exit 2; }

work=$(mktemp -d "${5:-${TMPDIR:-/tmp}}/hvsearch.XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME"
tree="$work/tree"
needle="holmvale-needle"

# A tree of nested directories with text files of a few KB, some binary
# files (zero bytes, the text sometimes after one), and a few large files
# with the text near their end. About one file in a hundred holds the text.
python3 - "$tree" "$files" "$dirs" "$needle" <<'PY'
import os, random, sys
root, nfiles, ndirs, needle = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4].encode()
random.seed(12)
words = [w.encode() for w in "alpha beta gamma delta epsilon zeta theta kappa lambda sigma omega file tree disk "
         "copy move search holmvale floppy drive column shelf icon panel resizer status".split()]
dirs = [root]
os.mkdir(root)
while len(dirs) < ndirs:  # a tree about ten wide at every level
    parent = dirs[len(dirs) // 10] if len(dirs) >= 10 else root
    d = os.path.join(parent, "Dir%04d" % len(dirs))
    os.mkdir(d)
    dirs.append(d)
exts = ["txt", "c", "h", "TXT", "doc", "log", "dat", "md", "png", "bin"]
text = b" ".join(random.choice(words) for _ in range(4000)) + b"\n"
for i in range(nfiles):
    d = dirs[i % len(dirs)]
    ext = exts[i % len(exts)]
    name = os.path.join(d, "%s_%06d.%s" % (random.choice(["Report", "notes", "Data", "src"]), i, ext))
    size = random.randrange(200, 6000)
    start = random.randrange(len(text) - size)
    body = bytearray(text[start:start + size])
    if ext in ("png", "bin"):
        body[random.randrange(len(body))] = 0
        body[:8] = b"\x89PNG\r\n\x1a\n"
    if i % 100 == 7:
        at = random.randrange(len(body))
        body[at:at] = needle
    with open(name, "wb") as f:
        f.write(body)
big = text * (24 * 1024 * 1024 // len(text))
for k in range(12):  # large files, 24 MB each, half of them with the text at the end
    with open(os.path.join(dirs[k * 37 % len(dirs)], "large_%02d.log" % k), "wb") as f:
        f.write(big)
        if k % 2 == 0:
            f.write(needle + b"\n")
PY

median_pair() {  # median wall times of A and B, run alternately: median_pair RUNS -- A... -- B...
  python3 - "$@" <<'PY'
import subprocess, sys, time, statistics
args = sys.argv[1:]
runs = int(args[0])
sep = [i for i, a in enumerate(args) if a == "--"]
a, b = args[sep[0] + 1:sep[1]], args[sep[1] + 1:]
def run(cmd):
    t = time.perf_counter()
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return time.perf_counter() - t
run(a); run(b)  # warm the page cache and the dentry cache
ta, tb = [], []
for _ in range(runs):
    ta.append(run(a)); tb.append(run(b))
print("%.4f %.4f" % (statistics.median(ta), statistics.median(tb)))
PY
}

count() { "$@" 2>/dev/null | wc -l; }

echo "tree: $files files in $dirs directories, 12 files of 24 MB ($(du -sh "$tree" | cut -f1))"
echo "names: hvtool $(count "$hvtool" search "$tree" '*.txt') results, find $(count find "$tree" -iname '*.txt') results"
echo "text:  hvtool $(count "$hvtool" search "$tree" '*' --text "$needle" --case) results," \
     "grep $(count grep -rlF "$needle" "$tree") results"

read -r name_hv name_find < <(median_pair "$runs" -- "$hvtool" search "$tree" '*.txt' -- find "$tree" -iname '*.txt')
read -r text_hv text_grep < <(median_pair "$runs" -- "$hvtool" search "$tree" '*' --text "$needle" --case \
                                                   -- grep -rlF "$needle" "$tree")
python3 - "$name_hv" "$name_find" "$text_hv" "$text_grep" <<'PY'
import sys
nh, nf, th, tg = map(float, sys.argv[1:])
def line(label, a, b, target):
    r = a / b
    print("%-28s hvtool %.3f s, %s %.3f s: ratio %.2f (target <= %.1f) %s"
          % (label, a, label.split()[-1], b, r, target, "met" if r <= target else "NOT met"))
line("name search vs find", nh, nf, 1.2)
line("text search vs grep", th, tg, 1.0)
PY
