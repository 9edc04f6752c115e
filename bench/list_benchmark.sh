#!/bin/bash
# Lists a generated directory of 100,000 entries with `hvtool list --sort name`
# and with `ls -l`, best of five runs each, and prints both times and their
# ratio (target: hvtool at most 0.5 of ls -l).
#
#   bench/list_benchmark.sh [BUILD_DIR] [ENTRIES]
set -euo pipefail
build=${1:-build}
count=${2:-100000}
hvtool="$build/bin/hvtool"
[ -x "$hvtool" ] || { echo "no $hvtool; build the hvtool target first" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME"
dir="$work/big"
mkdir "$dir"
# Files of mixed names, sizes and extensions, and one directory in a hundred.
python3 - "$dir" "$count" <<'PY'
import os, random, sys
d, n = sys.argv[1], int(sys.argv[2])
random.seed(17)
exts = ["txt", "c", "h", "doc", "exe", "dat", "png", ""]
for i in range(n):
    name = "%s%06d" % (random.choice(["Alpha", "beta", "Gamma", "delta", "file", "Report"]), random.randrange(10**6))
    name += "_%d" % i
    if i % 100 == 0:
        os.mkdir(os.path.join(d, name))
        continue
    e = random.choice(exts)
    path = os.path.join(d, name + ("." + e if e else ""))
    with open(path, "wb") as f:
        f.write(b"x" * random.randrange(64))
PY

best() {  # best wall time in seconds of five runs of "$@"
  local best=
  for _ in 1 2 3 4 5; do
    local t0 t1
    t0=$(date +%s.%N)
    "$@" >/dev/null
    t1=$(date +%s.%N)
    best=$(python3 -c "t=$t1-$t0; b='$best'; print(t if not b or t<float(b) else b)")
  done
  echo "$best"
}

ls_time=$(best ls -l "$dir")
hv_time=$(best "$hvtool" list "$dir" --sort name)
ratio=$(python3 -c "print('%.2f' % ($hv_time/$ls_time))")
printf 'entries %d\nls -l        %.3f s\nhvtool list  %.3f s\nratio        %s (target <= 0.5)\n' \
  "$count" "$ls_time" "$hv_time" "$ratio"
