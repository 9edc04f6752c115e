#!/bin/bash
# Writes and reads a 1 MB file and a tree of 500 small files through
# `hvtool mount` (cp onto and from the mount, the server already up) and
# through mtools (mcopy -i, mcopy -s), alternating the two for RUNS rounds
# on fresh images; checks every copy (fsck.fat, cmp, diff) and prints the
# min, median and max of the times side by side, and of the ratios of each
# round's pair (targets, on the median ratio: the mount at most 1.5x mcopy
# for the large file, 2x for the tree; exit status 1 when one is missed). The image is a 2.88 MB
# floppy so the tree fits with room to spare.
#
#   bench/fuse_mount_benchmark.sh [BUILD_DIR] [RUNS] [WORK_DIR]
set -euo pipefail
build=${1:-build}
runs=${2:-7}
hvtool="$build/bin/hvtool"
[ -x "$hvtool" ] || { echo "no $hvtool; build the hvtool target first" >&2; exit 2; }
for tool in mcopy mkfs.fat fsck.fat fusermount3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (packages mtools, dosfstools, fuse3)" >&2; exit 2; }
done
[ -c /dev/fuse ] || { echo "/dev/fuse is missing" >&2; exit 2; }

work=$(mktemp -d "${3:-${TMPDIR:-/tmp}}/hvfuse.XXXXXX")
server=
cleanup() {
  fusermount3 -u -z -q "$work/mnt" 2>/dev/null || true
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export MTOOLS_SKIP_CHECK=1
head -c 1048576 /dev/urandom >"$work/data.bin"
mkdir -p "$work/tree"
for d in $(seq 10); do
  mkdir "$work/tree/folder $d"
  for f in $(seq 50); do head -c $((200 + f * 20)) /dev/urandom >"$work/tree/folder $d/small file $f.dat"; done
done
mkfs.fat -C --invariant "$work/empty.img" 2880 >/dev/null

now() { date +%s%N; }
elapsed() {
  local name=$1 t0 t1
  shift
  t0=$(now)
  "$@"
  t1=$(now)
  echo $((t1 - t0)) >>"$work/$name"
}
mount_image() {
  mkdir -p "$work/mnt"
  "$hvtool" mount "$1" "$work/mnt" &
  server=$!
  for _ in $(seq 100); do mountpoint -q "$work/mnt" && stat "$work/mnt" >/dev/null 2>&1 && return; sleep 0.05; done
  echo "the mount did not come up" >&2
  exit 1
}
unmount_image() {
  kill -TERM "$server"
  wait "$server"
  server=
}
clean() { fsck.fat -n "$1" >/dev/null || { echo "fsck.fat fails after $2" >&2; exit 1; }; }

for _ in $(seq "$runs"); do
  rm -rf "$work/out" && mkdir "$work/out"
  cp "$work/empty.img" "$work/fuse.img"
  mount_image "$work/fuse.img"
  elapsed fuse_write_file cp "$work/data.bin" "$work/mnt/DATA.BIN"
  elapsed fuse_write_tree cp -r "$work/tree" "$work/mnt/tree"
  elapsed fuse_read_file cp "$work/mnt/DATA.BIN" "$work/out/fuse.bin"
  elapsed fuse_read_tree cp -r "$work/mnt/tree" "$work/out/fusetree"
  unmount_image
  clean "$work/fuse.img" "the mount's copies"
  cmp "$work/data.bin" "$work/out/fuse.bin"
  diff -r "$work/tree" "$work/out/fusetree"

  cp "$work/empty.img" "$work/mtools.img"
  elapsed mcopy_write_file mcopy -i "$work/mtools.img" "$work/data.bin" ::/DATA.BIN
  elapsed mcopy_write_tree mcopy -s -i "$work/mtools.img" "$work/tree" ::/tree
  elapsed mcopy_read_file mcopy -n -i "$work/mtools.img" ::/DATA.BIN "$work/out/mcopy.bin"
  elapsed mcopy_read_tree mcopy -s -n -i "$work/mtools.img" ::/tree "$work/out/mcopytree"
  clean "$work/mtools.img" "mcopy"
  cmp "$work/data.bin" "$work/out/mcopy.bin"
  diff -r "$work/tree" "$work/out/mcopytree"
done

# min/median/max of a list of numbers, one a line.
spread() { sort -g | awk '{ v[NR] = $1 } END { printf "%.2f %.2f %.2f", v[1], v[int((NR + 1) / 2)], v[NR] }'; }
ms() { awk '{ print $1 / 1e6 }' "$work/$1"; }
printf '%-11s %-20s %-20s %-17s %s\n' what "mount ms min/med/max" "mcopy ms min/med/max" "ratio min/med/max" target
status=0
for what in write_file read_file write_tree read_tree; do
  target=$([[ $what == *file ]] && echo 1.5 || echo 2.0)
  # The ratio of each round's pair: the two ran one after the other.
  ratios=$(paste "$work/fuse_$what" "$work/mcopy_$what" | awk '{ print $1 / $2 }')
  read -r rmin rmed rmax <<<"$(spread <<<"$ratios")"
  met=$(awk -v r="$rmed" -v t="$target" 'BEGIN { print (r <= t) ? "met" : "NOT met" }')
  [ "$met" = met ] || status=1
  printf '%-11s %-20s %-20s %-17s <= %sx %s\n' "$what" "$(ms "fuse_$what" | spread | tr ' ' /)" \
    "$(ms "mcopy_$what" | spread | tr ' ' /)" "$rmin/$rmed/$rmax" "$target" "$met"
done
exit $status
