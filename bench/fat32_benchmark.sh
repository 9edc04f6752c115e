#!/bin/bash
# hvtool fat against mtools on a 2 GiB FAT32 volume image holding 100,000
# files in 1,000 directories (made once, by hvtool fat put -r, and checked
# with fsck.fat): listing a directory of 10,000 entries (mdir), putting and
# getting a 200 MB file (mcopy), putting a tree of 20,000 small files in
# 200 directories (mcopy -s). Each pair of commands runs RUNS times,
# alternating, as whole processes; every result is checked (fsck.fat, cmp,
# the files mtools lists). Prints min/median/max of both tools' times and
# of the ratios of each pair.
#
#   bench/fat32_benchmark.sh [BUILD_DIR] [RUNS] [WORK_DIR]
# Targets: listing <= 1.0x mdir, put and get <= 1.2x mcopy, tree <= 1.0x mcopy -s.
set -euo pipefail
build=${1:-build}
runs=${2:-7}
hvtool="$build/bin/hvtool"
[ -x "$hvtool" ] || { echo "no $hvtool; build the hvtool target first" >&2; exit 2; }
for tool in mcopy mdir mdel mkfs.fat fsck.fat python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (packages mtools, dosfstools, python3)" >&2; exit 2; }
done

work=$(mktemp -d "${3:-${TMPDIR:-/tmp}}/hvfat32.XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" MTOOLS_SKIP_CHECK=1
mkdir -p "$HOME"

python3 - "$work" <<'PY'
import os, random, sys
work = sys.argv[1]
random.seed(32)
words = ["report", "notes", "photo", "invoice", "draft", "summary", "data", "letter", "backup", "plan"]
def name(n, k):
    # A third plain 8.3 names, the rest long names of several words.
    return "F%07d.TXT" % n if k % 3 == 0 else "%s %06d %s.txt" % (words[k % 10], n, words[(n // 7) % 10])
def fill(path, n):
    with open(path, "wb") as f:
        f.write(os.urandom(random.randint(10, 3000)))
# The volume's content: 999 directories of 90 files and BIG with 10,090.
n = 0
for d in range(1000):
    folder = os.path.join(work, "volume", "BIG" if d == 0 else "Folder %03d %s" % (d, words[d % 10]))
    os.makedirs(folder)
    for k in range(10090 if d == 0 else 90):
        fill(os.path.join(folder, name(n, k)), n)
        n += 1
# The tree to put: 200 directories of 100 files.
for d in range(200):
    folder = os.path.join(work, "tree", "DIR%05d" % d if d % 2 == 0 else "Folder %03d %s" % (d, words[d % 10]))
    os.makedirs(folder)
    for k in range(100):
        fill(os.path.join(folder, name(n, k)), n)
        n += 1
PY
head -c $((200 * 1000 * 1000)) /dev/urandom >"$work/data.bin"
truncate -s 2G "$work/volume.img"
mkfs.fat -F 32 --invariant "$work/volume.img" >/dev/null
echo "making the volume: 100,000 files in 1,000 directories"
"$hvtool" fat "$work/volume.img" put -r "$work/volume" VOLUME
fsck.fat -n "$work/volume.img" >/dev/null || { echo "fsck.fat fails on the volume made" >&2; exit 1; }
cp --sparse=always "$work/volume.img" "$work/pristine.img"
mcopy -i "$work/volume.img" "$work/data.bin" ::/VOLUME/GET.BIN
sync

python3 - "$runs" "$work" "$hvtool" <<'PY'
import filecmp, os, shutil, statistics, subprocess, sys, time
runs, work, hv = int(sys.argv[1]), sys.argv[2], sys.argv[3]
img = os.path.join(work, "volume.img")
data = os.path.join(work, "data.bin")
got = os.path.join(work, "got.bin")

def timed(cmd):
    t0 = time.perf_counter()
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - t0

def run(cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

def fsck(image, what):
    if subprocess.run(["fsck.fat", "-n", image], stdout=subprocess.DEVNULL).returncode != 0:
        sys.exit("fsck.fat fails after %s" % what)

def listed(image, path):
    out = subprocess.run(["mdir", "-i", image, "-/", "-b", "::" + path], check=True, capture_output=True).stdout
    return len(out.splitlines())

# Each case: a setup before every run (not timed) and the two commands.
def put_setup():
    subprocess.run(["mdel", "-i", img, "::/VOLUME/PUT.BIN"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

def put_check(tool):
    fsck(img, tool + " put")
    run(["mcopy", "-n", "-i", img, "::/VOLUME/PUT.BIN", got])
    if not filecmp.cmp(data, got, shallow=False):
        sys.exit(tool + " put wrote other bytes")
    os.remove(got)

def get_setup():
    if os.path.exists(got):
        os.remove(got)

def get_check(tool):
    if not filecmp.cmp(data, got, shallow=False):
        sys.exit(tool + " get read other bytes")

tree_img = os.path.join(work, "tree.img")
def tree_setup():
    shutil.copyfile(os.path.join(work, "pristine.img"), tree_img)
    os.sync()

def tree_check(tool):
    fsck(tree_img, tool + " put of the tree")
    if listed(tree_img, "/T/") != 20200:
        sys.exit(tool + " put another tree")

tree = os.path.join(work, "tree")
cases = [
    ("list 10,090 entries", 1.0, None, None,
     [hv, "fat", img, "ls", "VOLUME/BIG"], ["mdir", "-i", img, "::/VOLUME/BIG"]),
    ("put 200 MB", 1.2, put_setup, put_check,
     [hv, "fat", img, "put", data, "VOLUME/PUT.BIN"], ["mcopy", "-i", img, data, "::/VOLUME/PUT.BIN"]),
    ("get 200 MB", 1.2, get_setup, get_check,
     [hv, "fat", img, "get", "VOLUME/GET.BIN", got], ["mcopy", "-n", "-i", img, "::/VOLUME/GET.BIN", got]),
    ("put 20,000 files", 1.0, tree_setup, tree_check,
     [hv, "fat", tree_img, "put", "-r", tree, "T"], ["mcopy", "-s", "-i", tree_img, tree, "::/T"]),
]

def spread(values, unit):
    return "%s / %s / %s" % tuple(unit(v) for v in (min(values), statistics.median(values), max(values)))

ms = lambda t: "%.0f ms" % (t * 1000)
print("%d alternating runs each; min / median / max" % runs)
for what, target, setup, check, ours, theirs in cases:
    times = {"hvtool": [], "mtools": []}
    for _ in range(runs):
        for tool, cmd in (("hvtool", ours), ("mtools", theirs)):
            if setup:
                setup()
            times[tool].append(timed(cmd))
            if check:
                check(tool)
    ratios = [h / m for h, m in zip(times["hvtool"], times["mtools"])]
    median = statistics.median(times["hvtool"]) / statistics.median(times["mtools"])
    print("%-19s hvtool %-26s %-7s %-26s" % (what, spread(times["hvtool"], ms), theirs[0], spread(times["mtools"], ms)))
    print("%-19s ratio of medians %.2fx (pairs %s), target <= %.1fx: %s" %
          ("", median, spread(ratios, lambda r: "%.2fx" % r), target, "met" if median <= target else "NOT met"))
PY
