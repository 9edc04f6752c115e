#!/bin/bash
# The disk utilities against the standard tools, whole processes in one run
# (start-up included), the two commands of each pair alternated, medians:
#   hvtool format of a 1.44 MB image vs mkfs.fat -C   (target: at most 1.5x)
#   hvtool diskcopy of a 1.44 MB image vs cp          (target: at most 2x)
# Every result is checked (fsck.fat, cmp) before it is timed again.
#
#   bench/disk_benchmark.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-21}
hvtool="$build/bin/hvtool"
[ -x "$hvtool" ] || { echo "no $hvtool; build the hvtool target first" >&2; exit 2; }
command -v mkfs.fat >/dev/null || { echo "mkfs.fat (dosfstools) is needed" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/hvdisk.XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME"

# A source disk with files on it, and a formatted destination.
"$hvtool" format "$work/source.img" --type 4 --label BENCH >/dev/null
head -c 700000 /dev/urandom >"$work/data.bin"
MTOOLS_SKIP_CHECK=1 mcopy -i "$work/source.img" "$work/data.bin" ::DATA.BIN 2>/dev/null || true
"$hvtool" format "$work/dest.img" --type 4 >/dev/null

python3 - "$hvtool" "$work" "$runs" <<'PY'
import os, subprocess, sys, time

hvtool, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])

def timed(argv, before=None):
    if before:
        before()
    t0 = time.perf_counter()
    r = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    t = time.perf_counter() - t0
    if r.returncode != 0:
        sys.exit("failed: %s: %s" % (" ".join(argv), r.stderr.decode(errors="replace")))
    return t

def removed(path):
    return lambda: os.path.exists(path) and os.remove(path)

def median(ts):
    ts = sorted(ts)
    return ts[len(ts) // 2]

def pair(name, ours, theirs, check, target):
    a, b = [], []
    for _ in range(runs):
        a.append(timed(*ours))
        check()
        b.append(timed(*theirs))
    ratio = median(a) / median(b)
    print("%-9s hvtool %.2f ms  %s %.2f ms  ratio %.2fx (target <= %.1fx): %s"
          % (name, median(a) * 1e3, theirs[0][0], median(b) * 1e3, ratio, target,
             "met" if ratio <= target else "NOT met"))

def fsck_clean():
    r = subprocess.run(["fsck.fat", "-n", work + "/fmt.img"], capture_output=True, text=True)
    lines = [l for l in r.stdout.splitlines()
             if l and not l.startswith("fsck.fat ") and " files, " not in l
             and l != "Leaving filesystem unchanged." and "label" not in l.lower()]
    if r.returncode not in (0, 1) or lines:
        sys.exit("fsck.fat finds the formatted image damaged:\n" + r.stdout)

def same():
    if open(work + "/source.img", "rb").read() != open(work + "/dest.img", "rb").read():
        sys.exit("the copy differs from its source")

pair("format", ([hvtool, "format", work + "/fmt.img", "--type", "4"], removed(work + "/fmt.img")),
     (["mkfs.fat", "-C", work + "/mk.img", "1440"], removed(work + "/mk.img")), fsck_clean, 1.5)
pair("diskcopy", ([hvtool, "diskcopy", work + "/source.img", work + "/dest.img"], None),
     (["cp", work + "/source.img", work + "/cp.img"], removed(work + "/cp.img")), same, 2.0)
PY
