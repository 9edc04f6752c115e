#!/bin/bash
# Starts the file manager on a private X server (Xvfb) several times, with a
# fresh home each time but the first (which writes the drive table and the
# settings), and measures the time from the start of the process until its
# main window is mapped and visible (xdotool), and its memory then (RSS).
# Prints the median and the target.
#
#   bench/startup_benchmark.sh [BUILD_DIR] [RUNS]
# Target: under 100 ms to the first window, RSS under 60 MB.
set -euo pipefail
build=${1:-build}
runs=${2:-7}
program="$build/bin/holmvale"
[ -x "$program" ] || { echo "no $program; build it first" >&2; exit 2; }
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "needs Xvfb and xdotool" >&2; exit 2; }

work=$(mktemp -d)
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
export DISPLAY=$display QT_QPA_PLATFORM=xcb
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME"
for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.05; done

python3 - "$program" "$runs" <<'PY'
import os, statistics, subprocess, sys, time
program, runs = sys.argv[1], int(sys.argv[2])

def once():
    t0 = time.perf_counter()
    p = subprocess.Popen([program], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        while True:
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(p.pid)],
                               capture_output=True, text=True)
            if r.stdout.strip():
                t = time.perf_counter() - t0
                break
            if p.poll() is not None:
                sys.exit("the program ended before showing a window")
            time.sleep(0.002)
        with open("/proc/%d/status" % p.pid) as f:
            rss = next(int(l.split()[1]) for l in f if l.startswith("VmRSS:"))
        return t, rss
    finally:
        p.terminate()
        p.wait()

once()  # the first start writes the drive table and the settings
results = [once() for _ in range(runs)]
t = statistics.median(r[0] for r in results)
rss = statistics.median(r[1] for r in results)
print("start to first visible window, %d runs, median: %.0f ms (target < 100 ms), RSS %.1f MB (target < 60 MB)"
      % (runs, t * 1000, rss / 1024))
PY
