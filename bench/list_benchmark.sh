#!/bin/bash
# Lists a generated directory with `hvtool list --sort name` and with `ls -l`,
# alternating the two, and prints the medians of wall and CPU time and their
# ratios: on all cores, and limited to two cores with taskset. The entries
# have spread sizes and modification dates over ten years, as real
# directories do. With --memory it also compares peak memory (max RSS).
#
#   bench/list_benchmark.sh [BUILD_DIR] [ENTRIES] [RUNS] [--memory]
# Targets: wall <= 0.35x, CPU <= 0.8x, 2-core wall <= 0.6x; at 1,000,000
# entries wall <= 0.25x and memory <= 1.5x.
set -euo pipefail
build=${1:-build}
count=${2:-100000}
runs=${3:-5}
memory=${4:-}
hvtool="$build/bin/hvtool"
[ -x "$hvtool" ] || { echo "no $hvtool; build the hvtool target first" >&2; exit 2; }

work=$(mktemp -d)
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

python3 - "$runs" "$memory" "$dir" "$hvtool" <<'PY'
import os, resource, statistics, subprocess, sys, time
runs, memory, d, hv = int(sys.argv[1]), sys.argv[2] == "--memory", sys.argv[3], sys.argv[4]

def run(cmd):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    t0 = time.perf_counter()
    subprocess.run(cmd, stdout=subprocess.DEVNULL, check=True)
    wall = time.perf_counter() - t0
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu

def peak_kb(cmd):
    out = subprocess.run(["/usr/bin/env", "python3", "-c",
        "import resource,subprocess,sys;subprocess.run(sys.argv[1:],stdout=subprocess.DEVNULL);"
        "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)"] + cmd,
        capture_output=True, text=True, check=True)
    return int(out.stdout)

ls, hvl = ["ls", "-l", d], [hv, "list", d, "--sort", "name"]
two = ["taskset", "-c", "0,1"]
res = {k: [] for k in ("ls", "hv", "ls2", "hv2")}
for _ in range(runs):
    res["ls"].append(run(ls)); res["hv"].append(run(hvl))
    res["ls2"].append(run(two + ls)); res["hv2"].append(run(two + hvl))
med = lambda k, i: statistics.median(r[i] for r in res[k])
print("entries %d, %d alternating runs, medians" % (len(os.listdir(d)), runs))
print("ls -l        wall %.3f s  cpu %.3f s" % (med("ls", 0), med("ls", 1)))
print("hvtool list  wall %.3f s  cpu %.3f s" % (med("hv", 0), med("hv", 1)))
print("wall ratio          %.2f (target <= 0.35)" % (med("hv", 0) / med("ls", 0)))
print("cpu ratio           %.2f (target <= 0.8)" % (med("hv", 1) / med("ls", 1)))
print("2-core wall ratio   %.2f (target <= 0.6)" % (med("hv2", 0) / med("ls2", 0)))
if memory:
    a, b = peak_kb(ls), peak_kb(hvl)
    print("peak memory ls %d KB, hvtool %d KB, ratio %.2f (target <= 1.5)" % (a, b, b / a))
PY
