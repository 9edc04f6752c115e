#!/bin/bash
# Copies a 1 GiB file of random bytes with `hvtool copy` and with `cp`,
# alternating the two (the destination removed and the data flushed before
# every run), checks each copy, and prints the medians of both times, the
# throughputs and the ratio (target: hvtool at most 1.05x cp's time).
#
#   bench/copy_benchmark.sh [BUILD_DIR] [MIB] [RUNS] [WORK_DIR]
set -euo pipefail
build=${1:-build}
mib=${2:-1024}
runs=${3:-7}
hvtool="$build/bin/hvtool"
[ -x "$hvtool" ] || { echo "no $hvtool; build the hvtool target first" >&2; exit 2; }

work=$(mktemp -d "${4:-${TMPDIR:-/tmp}}/hvcopy.XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" && mkdir -p -m 700 "$XDG_RUNTIME_DIR"
src="$work/source.bin"
head -c "$((mib * 1024 * 1024))" /dev/urandom >"$src"
sync

python3 - "$mib" "$runs" "$src" "$work/copy.bin" "$hvtool" <<'PY'
import filecmp, os, statistics, subprocess, sys, time
mib, runs, src, dst, hv = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]

def run(cmd):
    if os.path.exists(dst):
        os.remove(dst)
    os.sync()
    t0 = time.perf_counter()
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    t = time.perf_counter() - t0
    if not filecmp.cmp(src, dst, shallow=False):
        sys.exit("copy differs from its source: %s" % " ".join(cmd))
    return t

times = {"cp": [], "hv": []}
for _ in range(runs):
    times["cp"].append(run(["cp", src, dst]))
    times["hv"].append(run([hv, "copy", "--yes", src, dst]))
cp, h = statistics.median(times["cp"]), statistics.median(times["hv"])
print("%d alternating runs, medians" % runs)
print("cp:     %.3f s  %.0f MiB/s" % (cp, mib / cp))
print("hvtool: %.3f s  %.0f MiB/s" % (h, mib / h))
ratio = h / cp
print("time ratio hvtool/cp: %.3f (target <= 1.05): %s" % (ratio, "met" if ratio <= 1.05 else "NOT met"))
PY
