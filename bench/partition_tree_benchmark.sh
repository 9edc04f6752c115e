#!/bin/bash
# Copies a generated tree of small files (default 2,000 files of 1-8 KB in
# 20 directories) onto a FAT partition of a hard-disk image: with
# `hvtool copy --yes SRC D:\` (D: the partition's drive, through a
# "D: disk IMAGE" table line) and with `mcopy -s -i IMAGE@@OFFSET SRC ::/`,
# alternating the two, the image restored to its freshly formatted state
# before every run. The disk is made by sfdisk (a FAT partition at 1 MiB
# and a Linux partition after it) and mkfs.fat. Both copies are checked
# first: mtools reads every file back, fsck.fat passes on the partition
# and the Linux partition's bytes are unchanged. Prints min/median/max of
# wall and CPU time and of their ratios (bench/alternate.py).
#
#   bench/partition_tree_benchmark.sh [BUILD_DIR] [FILES] [RUNS] [FAT_BITS]
# Target: hvtool at most 1.0x mcopy -s's wall time.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
files=${2:-2000}
runs=${3:-7}
bits=${4:-32}
hvtool="$build/bin/hvtool"
[ -x "$hvtool" ] || { echo "no $hvtool; build the hvtool target first" >&2; exit 2; }
for tool in mcopy sfdisk mkfs.fat fsck.fat python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (packages mtools, fdisk, dosfstools, python3)" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/hvparttree.XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export MTOOLS_SKIP_CHECK=1
mkdir -p "$HOME" "$XDG_CONFIG_HOME/holmvale"

src="$work/Tree"
python3 - "$src" "$files" <<'PY'
import os, random, sys
root, n = sys.argv[1], int(sys.argv[2])
random.seed(23)
dirs = 20
for d in range(dirs):
    os.makedirs(os.path.join(root, "DIR%03d" % d))
for i in range(n):
    # Half plain 8.3 names, half long names.
    name = "F%05d.DAT" % i if i % 2 == 0 else "small file %05d.data" % i
    with open(os.path.join(root, "DIR%03d" % (i % dirs), name), "wb") as f:
        f.write(os.urandom(random.randint(1024, 8192)))
PY

# 256 MiB FAT partition from sector 2048, 8 MiB Linux partition after it.
fat_start=2048 fat_sectors=524288
linux_start=$((fat_start + fat_sectors)) linux_sectors=16384
img="$work/disk.img"
truncate -s $(((linux_start + linux_sectors + 2048) * 512)) "$img"
printf 'label: dos\nstart=%d, size=%d, type=c\nstart=%d, size=%d, type=83\n' \
  "$fat_start" "$fat_sectors" "$linux_start" "$linux_sectors" | sfdisk -q "$img"
spc=()
[ "$bits" = 32 ] && spc=(-s 1)  # FAT32 wants more clusters than 256 MiB has at its default size
mkfs.fat -F "$bits" "${spc[@]}" --offset "$fat_start" --invariant "$img" $((fat_sectors / 2)) >/dev/null 2>&1
head -c $((linux_sectors * 512)) /dev/urandom | dd of="$img" bs=512 seek="$linux_start" conv=notrunc status=none
cp --sparse=always "$img" "$work/pristine.img"
echo "C: fixed $work" >"$XDG_CONFIG_HOME/holmvale/drives.conf"
echo "D: disk $img" >>"$XDG_CONFIG_HOME/holmvale/drives.conf"
at="$img@@$((fat_start * 512))"

fresh="cp --sparse=always '$work/pristine.img' '$img' && sync"
check() {
  python3 - "$src" "$at" <<'PY'
import os, subprocess, sys
src, at = sys.argv[1], sys.argv[2]
for d, _, names in os.walk(src):
    for n in names:
        path = os.path.join(d, n)
        rel = "::/Tree/" + os.path.relpath(path, src)
        got = subprocess.run(["mtype", "-i", at, rel], capture_output=True, check=True).stdout
        if got != open(path, "rb").read():
            sys.exit("%s differs from its source" % rel)
PY
  dd if="$img" of="$work/part.img" bs=512 skip="$fat_start" count="$fat_sectors" status=none
  fsck.fat -n "$work/part.img" >/dev/null || { echo "fsck.fat fails on the partition after $1" >&2; exit 1; }
  cmp -s <(dd if="$img" bs=512 skip="$linux_start" count="$linux_sectors" status=none) \
    <(dd if="$work/pristine.img" bs=512 skip="$linux_start" count="$linux_sectors" status=none) ||
    { echo "the Linux partition changed after $1" >&2; exit 1; }
}
bash -c "$fresh"
"$hvtool" copy --yes "$src" 'D:\' >/dev/null 2>&1
check "hvtool copy"
bash -c "$fresh"
mcopy -s -i "$at" "$src" ::/
check "mcopy -s"
echo "tree: $files files of 1-8 KB in 20 directories onto a FAT$bits partition; both copies checked"

python3 "$here/alternate.py" --title "tree onto a partition drive" --runs "$runs" --prepare "$fresh" \
  --target wall:1.0 \
  --a "hvtool copy" "$hvtool copy --yes $src 'D:\\'" --b "mcopy -s" "mcopy -s -i $at $src ::/"
