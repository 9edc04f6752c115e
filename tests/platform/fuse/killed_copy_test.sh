#!/usr/bin/env bash
# A copy killed part-way (SIGKILL, nothing can catch it) leaves a disk that
# fsck.fat -n finds at worst with lost clusters or an overlong chain of the
# file being written: never a cross-link or a damaged directory; the files
# on the disk before the copy, and the copy's files written whole before
# the kill, read back unchanged with mtools. Two writers are killed at 50
# points each, spread over their whole run: hvtool mount serving the image
# to cp -r, and the drive layer's own tree copy onto A: (hvtool copy).
# The test build hvtool-killable kills itself after the Nth write its
# floppy volume makes to the device. Every command runs under timeout and
# every mount is taken down lazily on the way out, so a hang fails in
# seconds.
# Usage: killed_copy_test.sh KILLABLE_HVTOOL
set -uo pipefail
killable=$1
export LC_ALL=C.UTF-8 MTOOLS_SKIP_CHECK=1
points=50
. "$(dirname "$0")/../../support/checks.sh"  # check, $passed, $failed

fuse_usable=1
if [ ! -c /dev/fuse ] || ! command -v fusermount3 >/dev/null; then
  echo "no /dev/fuse or no fusermount3: the copy through the mount is left out"
  [ "${CI:-}" = true ] && exit 1
  fuse_usable=0
fi

work=$(mktemp -d)
server=
cleanup() {
  fusermount3 -u -z -q "$work/mnt" 2>/dev/null
  [ -n "$server" ] && kill -9 "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
t() { timeout 20 "$@"; }

# --- The disk before the copy, and the tree to copy. ---------------------
base=$work/base.img
mkfs.fat -C -n HOLMVALE "$base" 1440 >/dev/null
keep=$work/keep
mkdir -p "$keep/Old Folder"
head -c 7000 /dev/urandom >"$keep/BYSTAND.BIN"
head -c 2500 /dev/urandom >"$keep/Old Folder/A long bystander name.dat"
mcopy -s -i "$base" "$keep/BYSTAND.BIN" "$keep/Old Folder" ::/ || exit 1
# (Names that fit 8.3 are upper case: the disk stores them so.)
src="$work/Copied Tree"
mkdir -p "$src/Sub Folder/Deeper Dir" "$src/empty dir" "$src/Many Files"
head -c 1 /dev/urandom >"$src/ONE.TXT"
head -c 3000 /dev/urandom >"$src/Three thousand.bin"
head -c 70000 /dev/urandom >"$src/Seventy K data.bin"
head -c 12000 /dev/urandom >"$src/Sub Folder/twelve k.bin"
head -c 600 /dev/urandom >"$src/Sub Folder/Deeper Dir/SMALL.DAT"
head -c 40000 /dev/urandom >"$src/Sub Folder/Deeper Dir/Forty K.bin"
for i in $(seq 12); do head -c $((i * 700)) /dev/urandom >"$src/Many Files/Small file number $i.txt"; done

# What an image holds, as mtools reads it, into directory $2.
extract() {
  rm -rf "$2" && mkdir -p "$2"
  mcopy -s -n -m -i "$1" '::/*' "$2/" 2>/dev/null
}

# The checks on an image whose copy was killed ("$2" names the kill).
# fsck.fat -n may only find what the file in flight leaves: clusters no
# entry holds, an entry whose chain runs past its size, FAT copies that
# differ while one is written. Every other file is whole.
check_killed() {
  local img=$1 what=$2 report unexpected out=$work/out
  report=$(fsck.fat -n "$img" 2>&1)
  unexpected=$(grep -v -e '^fsck.fat ' -e '^There are differences between boot sector and its backup' \
    -e '^This is mostly harmless' -e '^  Offset ' -e '^  1) Copy' -e '^  2) Copy' -e '^  3) No action' \
    -e '^  [0-9]*:[ 0-9a-f/]*$' -e '^Leaving filesystem unchanged' -e '^Checking ' -e '^Reclaimed ' \
    -e 'unused clusters' -e '^FATs differ' -e '^  Using first FAT' -e '^Free cluster summary' \
    -e 'cluster chain length is' -e '^  Truncating file to' -e '^Perform changes' -e "^$img: " \
    -e '^ *$' <<<"$report")
  check "$what: fsck.fat -n finds only the file in flight's leftovers: $unexpected" test -z "$unexpected"
  check "$what: no cross-link in fsck.fat's report" bash -c '! grep -qi "share\|cross" <<<"$1"' _ "$report"
  extract "$img" "$out"
  check "$what: the disk's other files read back unchanged" bash -c \
    'cmp -s "$1/BYSTAND.BIN" "$2/BYSTAND.BIN" && diff -r "$1/Old Folder" "$2/Old Folder" >/dev/null' _ "$keep" "$out"
  # The copy's files: each one absent, whole, or the single one in flight
  # (diff -rq names each file that differs; one only in the source is
  # not copied yet).
  local partial
  partial=$(diff -rq "$src" "$out/$3" 2>&1 | grep -c ' differ$')
  check "$what: at most one file of the copy is cut short ($partial)" test "$partial" -le 1
  check "$what: the copy holds nothing the source does not" \
    bash -c '! diff -rq "$1" "$2" 2>&1 | grep -q "^Only in $2"' _ "$src" "$out/$3"
}

# kill_points TOTAL: $points write numbers spread from 1 to TOTAL.
kill_points() {
  local total=$1 i
  for ((i = 0; i < points; i++)); do echo $((1 + i * (total - 1) / (points - 1))); done | uniq
}

block_writes() { sed -n 's/^block writes: //p' "$1" | tail -1; }

# --- A copy through hvtool mount, its server killed. ---------------------
mounted() { grep -qF " $1 fuse." /proc/mounts; }
# serve IMAGE [ENV...]: the killable server in the background, until the mount is up.
serve() {
  local img=$1
  shift
  mkdir -p "$work/mnt"
  env "$@" "$killable" mount "$img" "$work/mnt" >"$work/server.log" 2>&1 &
  server=$!
  for _ in $(seq 200); do
    mounted "$work/mnt" && stat "$work/mnt" >/dev/null 2>&1 && return 0
    kill -0 "$server" 2>/dev/null || break
    sleep 0.05
  done
  echo "mount did not come up: $(cat "$work/server.log")"
  return 1
}
end_serving() {
  [ "${1:-}" = term ] && kill -TERM "$server"
  t tail -s 0.02 --pid="$server" -f /dev/null
  wait "$server" 2>/dev/null
  local status=$?
  server=
  fusermount3 -u -z -q "$work/mnt" 2>/dev/null
  return $status
}

if [ "$fuse_usable" = 1 ]; then
  img=$work/whole.img
  cp "$base" "$img"
  serve "$img" HV_TEST_REPORT_BLOCK_WRITES=1 || exit 1
  check "cp -r through the mount, not killed" t cp -r "$src" "$work/mnt/Copied Tree"
  end_serving term
  check "the server not killed ends cleanly" test $? = 0
  total=$(block_writes "$work/server.log")
  check "the copy through the mount wrote the disk ($total writes)" test "${total:-0}" -gt "$points"
  extract "$img" "$work/out"
  check "the whole copy through the mount reads back" diff -r "$src" "$work/out/Copied Tree"
  for point in $(kill_points "${total:-2}"); do
    img=$work/killed.img
    cp "$base" "$img"
    serve "$img" HV_TEST_KILL_AFTER_BLOCK_WRITES="$point" || break
    t cp -r "$src" "$work/mnt/Copied Tree" 2>/dev/null
    end_serving
    status=$?
    check "mount killed after write $point: the server died by SIGKILL ($status)" test "$status" = 137
    check_killed "$img" "mount killed after write $point" "Copied Tree"
  done
fi

# --- The drive layer's tree copy onto A:, killed. ------------------------
home=$work/home
mkdir -p "$home/config/holmvale" "$home/data" "$home/cache" "$home/runtime"
chmod 700 "$home/runtime"
img=$work/drive_a.img
printf 'A: floppy 4 %s\nC: fixed /\n' "$img" >"$home/config/holmvale/drives.conf"
copy_onto_a() {
  t env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
    XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=offscreen "$@" "$killable" copy --yes "$src" 'A:\' \
    >"$work/copy.log" 2>&1
}
cp "$base" "$img"
copy_onto_a HV_TEST_REPORT_BLOCK_WRITES=1
check "the drive layer's copy onto A:, not killed: $(cat "$work/copy.log")" test $? = 0
total=$(block_writes "$work/copy.log")
check "the copy onto A: wrote the disk ($total writes)" test "${total:-0}" -gt "$points"
extract "$img" "$work/out"
check "the whole copy onto A: reads back" diff -r "$src" "$work/out/Copied Tree"
for point in $(kill_points "${total:-2}"); do
  cp "$base" "$img"
  copy_onto_a HV_TEST_KILL_AFTER_BLOCK_WRITES="$point"
  status=$?
  check "copy onto A: killed after write $point: died by SIGKILL ($status)" test "$status" = 137
  check_killed "$img" "copy onto A: killed after write $point" "Copied Tree"
done

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
