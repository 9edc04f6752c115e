#!/bin/bash
# Compares File Search with the standard tools, page cache warm, each pair
# run alternately (bench/alternate.py: min/median/max of wall and CPU time
# and of their ratios):
#  - names: `hvtool search TREE '*.txt'` against `find TREE -iname '*.txt'`
#    on a tree of small files (target: wall at most 1.2x find's);
#  - text in small files: `hvtool search TREE '*' --text S --case` against
#    `grep -rlF S TREE` (target: CPU at most 1.0x grep's);
#  - text in large files: the same on 20 files of 50 MB against `rg -l -F`,
#    and without regard to case (the search dialog's default) against
#    `rg -l -i -F` (target: wall at most 1.0x rg's).
# Before the timing, each search's file list is checked to be the peer's.
#
#   bench/search_benchmark.sh [BUILD_DIR] [FILES] [DIRECTORIES] [RUNS] [WORK_DIR]
set -euo pipefail
set -f  # patterns such as *.txt are arguments, never expanded here
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
files=${2:-200000}
dirs=${3:-2000}
runs=${4:-7}
hvtool="$build/bin/hvtool"
[ -x "$hvtool" ] || { echo "no $hvtool; build the hvtool target first" >&2; exit 2; }
command -v rg >/dev/null || { echo "no rg (ripgrep) on PATH" >&2; exit 2; }

work=$(mktemp -d "${5:-${TMPDIR:-/tmp}}/hvsearch.XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME"
tree="$work/tree"
large="$work/large"
needle="holmvale-needle"
marker="Needle-Marker-42"

# A tree of nested directories with text files of a few KB and some binary
# files (zero bytes, the text sometimes after one); about one file in a
# hundred holds the text. Beside it 20 files of 50 MB of the same words,
# one in four with the marker near its end (in its other case in one).
python3 - "$tree" "$files" "$dirs" "$needle" "$large" "$marker" <<'PY'
import os, random, sys
root, nfiles, ndirs, needle = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4].encode()
large, marker = sys.argv[5], sys.argv[6].encode()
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
os.mkdir(large)
size = 50 * 1000 * 1000
big = (text * (size // len(text) + 1))[:size]
for k in range(20):
    with open(os.path.join(large, "large_%02d.log" % k), "wb") as f:
        f.write(big)
        if k % 4 == 0:
            f.write((marker.upper() if k == 8 else marker) + b"\n")
PY

# hvtool prints DOS paths (C: is the host's root): as host paths, sorted.
hv_list() { "$hvtool" "$@" 2>/dev/null | sed -e 's/^C://' -e 's|\\|/|g' | LC_ALL=C sort; }
peer_list() { "$@" 2>/dev/null | LC_ALL=C sort || true; }
same() {  # same LABEL "HVTOOL ARGS" "PEER COMMAND"
  local a b
  a=$(hv_list $2)
  b=$(peer_list $3)
  [ "$a" = "$b" ] || { echo "$1: hvtool and the peer found different files" >&2; diff <(echo "$a") <(echo "$b") | head >&2; exit 1; }
  echo "$1: the same $(echo "$a" | grep -c . || true) files found"
}
same "names" "search $tree *.txt" "find $tree -iname *.txt"
same "text, small files" "search $tree * --text $needle --case" "grep -rlF $needle $tree"
same "text, large files" "search $large * --text $marker --case" "rg -l -F $marker $large"
same "text, large files, any case" "search $large * --text $marker" "rg -l -i -F $marker $large"

pair() {  # pair TITLE TARGET HVTOOL_ARGS PEER_COMMAND
  python3 "$here/alternate.py" --title "$1" --runs "$runs" --target "$2" --a "hvtool" "$hvtool $3" --b "${4%% *}" "$4"
}
echo "$files small files in $dirs directories ($(du -sh "$tree" | cut -f1)); 20 files of 50 MB; $(nproc) cores"
pair "names" wall:1.2 "search $tree '*.txt'" "find $tree -iname '*.txt'"
pair "text in small files, exact case" cpu:1.0 "search $tree '*' --text $needle --case" "grep -rlF $needle $tree"
pair "text in large files, exact case" wall:1.0 "search $large '*' --text $marker --case" "rg -l -F $marker $large"
pair "text in large files, ignoring case" wall:1.0 "search $large '*' --text $marker" "rg -l -i -F $marker $large"
