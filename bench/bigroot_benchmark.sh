#!/bin/bash
# Whether a drive's root size shows in everyday work: copies a 4 KB file
# into a subdirectory of a drive whose root holds ENTRIES entries and of a
# drive with a small root (whole hvtool processes, alternating, medians),
# and times a click on a one-entry subdirectory in each root's column.
#
#   bench/bigroot_benchmark.sh [BUILD_DIR] [ENTRIES] [RUNS]
# Targets: the copy into the big root within 1.2x of the small one; the
# click there under 50 ms.
set -euo pipefail
build=${1:-build}
count=${2:-100000}
runs=${3:-21}
hvtool="$build/bin/hvtool"
[ -x "$hvtool" ] || { echo "no $hvtool; build the hvtool target first" >&2; exit 2; }
# The window-driving program is built with the tests.
click="$build/tests/hv-window-click"
[ -x "$click" ] || { echo "no $click; build the tests (hv-window-click target) first" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p -m 700 "$work/run"; mkdir -p "$XDG_CONFIG_HOME/holmvale" "$work/big/sub" "$work/small/sub"
echo one >"$work/big/sub/one.txt"
echo one >"$work/small/sub/one.txt"
python3 -c "
import os, sys
for i in range(int(sys.argv[2])): open(os.path.join(sys.argv[1], 'f%07d.dat' % i), 'w').close()
" "$work/big" "$count"
head -c 4096 /dev/urandom >"$work/file4k.bin"
printf 'A: floppy 4\nC: fixed /\nD: fixed %s\nE: fixed %s\n' "$work/big" "$work/small" \
  >"$XDG_CONFIG_HOME/holmvale/drives.conf"

python3 - "$hvtool" "$work" "$runs" "$click" <<'PY'
import os, statistics, subprocess, sys, time
hv, work, runs, click = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
def copy(drive):
    target = os.path.join(work, "big" if drive == "D" else "small", "sub", "file4k.bin")
    if os.path.exists(target):
        os.remove(target)
    t0 = time.perf_counter()
    subprocess.run([hv, "copy", "--yes", os.path.join(work, "file4k.bin"), drive + ":\\sub\\"], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - t0
big, small = [], []
for _ in range(runs):
    big.append(copy("D")); small.append(copy("E"))
b, s = statistics.median(big), statistics.median(small)
print("copy 4 KB into the big root's sub   %.1f ms" % (b * 1000))
print("copy 4 KB into the small root's sub %.1f ms" % (s * 1000))
print("ratio %.2f (target <= 1.2)" % (b / s))
for drive, name in (("D", "big"), ("E", "small")):
    out = subprocess.run([click, drive + ":\\", "[sub]", "--repeat", "20"], check=True,
                         capture_output=True, text=True,
                         env=dict(os.environ, QT_QPA_PLATFORM="offscreen")).stdout.strip()
    print("click [sub] in the %s root: %s (target < 50 ms)" % (name, out))
PY
