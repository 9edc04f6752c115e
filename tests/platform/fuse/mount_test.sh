#!/usr/bin/env bash
# hvtool mount: what everyday tools do on the mounted image lands on the
# disk as mtools and fsck.fat read it, long names kept; names FAT cannot
# hold fail with EINVAL and change nothing; CD-ROM images are read-only;
# a writer through the mount and hvtool fat put in a loop on the same
# image leave every file whole, on a floppy image and on a partition of
# a hard-disk image; a mount left by a killed server is
# cleared by the next one. Every command runs under timeout and every
# mount is taken down lazily on the way out, so a hang fails in seconds.
# Usage: mount_test.sh BIN_DIR
set -uo pipefail
hvtool=$1/hvtool
export LC_ALL=C.UTF-8 MTOOLS_SKIP_CHECK=1
. "$(dirname "$0")/../../support/checks.sh"  # check, $passed, $failed

if [ ! -c /dev/fuse ] || ! command -v fusermount3 >/dev/null; then
  echo "no /dev/fuse or no fusermount3: FUSE cannot be used here"
  [ "${CI:-}" = true ] && exit 1
  exit 77
fi

work=$(mktemp -d)
server=
cleanup() {
  for m in "$work"/mnt*; do fusermount3 -u -z -q "$m" 2>/dev/null; done
  [ -n "$server" ] && kill -9 "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
t() { timeout 30 "$@"; }

as_user=()  # the words that run the server as another user, when set
# Whether a FUSE file system is mounted on DIR (from the mount table: only
# its user may look into it).
mounted() { grep -qF " $1 fuse." /proc/mounts; }
# start_mount IMAGE DIR: hvtool mount in the background, until DIR is a mount.
start_mount() {
  mkdir -p "$2" 2>/dev/null
  "${as_user[@]}" "$hvtool" mount "$1" "$2" >"$work/server.log" 2>&1 &
  server=$!
  for _ in $(seq 100); do
    # A live mount: a dead one left by a killed server fails stat.
    mounted "$2" && "${as_user[@]}" stat "$2" >/dev/null 2>&1 && return 0
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
  done
  echo "mount did not come up: $(cat "$work/server.log")"
  return 1
}
# stop_mount DIR: SIGTERM; the server unmounts and ends with status 0.
stop_mount() {
  kill -TERM "$server"
  local status=0
  t tail -s 0.02 --pid="$server" -f /dev/null
  wait "$server" || status=$?
  server=
  check "the server ends cleanly on SIGTERM (status $status, $(cat "$work/server.log"))" test "$status" = 0
  check "the server unmounted $1" bash -c '! grep -qF " $1 fuse." /proc/mounts' _ "$1"
}
clean_fsck() {
  local report
  report=$(fsck.fat -n "$1" 2>&1)
  check "fsck.fat -n finds $1 clean: $report" test $? = 0
}

# --- Everyday tools on the mount, mirrored on a host directory. ---------
img=$work/a.img mnt=$work/mnt
mkfs.fat -C "$img" 1440 >/dev/null
src=$work/src
mkdir -p "$src/Deep Folder/Inner dir" "$src/gone/sub"
printf 'first line\nsecond line\n' >"$src/Read Me First.txt"
printf 'naïve\n' >"$src/Ünïcode naïve.txt"
head -c 150000 /dev/urandom >"$src/Deep Folder/Inner dir/random data.bin"
echo short >"$src/SHORT.TXT"
echo bye >"$src/gone/sub/x.txt"
# Names that fit 8.3, each part in one case: kept as written, not upper-cased.
mkdir -p "$src/Deep Folder/docs"
echo notes >"$src/Deep Folder/notes.txt"
echo read >"$src/Deep Folder/docs/read.TXT"
echo data >"$src/Deep Folder/Inner dir/data.bin"
touch -d '2004-05-06 07:08:10' "$src/Deep Folder/Inner dir/random data.bin" "$src/Deep Folder/Inner dir"
expected=$work/expected
cp -r "$src" "$expected"

touch -d '2011-06-07 08:09:10' "$img"
start_mount "$img" "$mnt" || exit 1
# The root has no entry of its own: without a volume label's entry its
# time is the image file's.
check "the unlabelled root shows the image file's time: $(stat -c %y "$mnt")" \
  test "$(stat -c %Y "$mnt")" = "$(date -d '2011-06-07 08:09:10' +%s)"
save_by_rename() { # a program that saves as editors do: a new file renamed over the old
  perl -e 'open(my $f, ">", "$ARGV[0].tmp~") or die; print $f $ARGV[1]; close($f) or die;
           rename("$ARGV[0].tmp~", $ARGV[0]) or die "rename: $!"' "$1" "$2"
}
for root in "$mnt/tree" "$expected"; do
  [ "$root" = "$expected" ] || check "cp -r onto the mount" t cp -r "$src" "$root"
  check "mv of a long name into a folder ($root)" t mv "$root/Read Me First.txt" "$root/Deep Folder/Moved Long Name.txt"
  check "sed -i ($root)" t sed -i 's/second/2nd/' "$root/Deep Folder/Moved Long Name.txt"
  check "touch -d ($root)" t touch -d '2001-02-03 04:05:06' "$root/SHORT.TXT"
  check "save by rename over the old file ($root)" save_by_rename "$root/Ünïcode naïve.txt" "saved again"
  check "rm -r ($root)" t rm -r "$root/gone"
done
check "the mount reads back what was written" t diff -r "$expected" "$mnt/tree"
check "cp -a onto the mount, times kept" t cp -a "$src/Deep Folder" "$mnt/kept"
# rsync writes each file to a temporary name and renames it into place;
# FAT holds no owners (left out) and times to 2 seconds, so a second run
# that allows for that finds nothing to send, lower-case 8.3 names and
# long names alike.
check "rsync -a --no-owner --no-group onto the mount" t rsync -a --no-owner --no-group "$src/Deep Folder/" "$mnt/rsynced/"
check "rsync's copy reads back" t diff -r "$src/Deep Folder" "$mnt/rsynced"
resent=$(t rsync -a --no-owner --no-group --modify-window=1 -i "$src/Deep Folder/" "$mnt/rsynced/" 2>&1)
status=$?
check "rsync again sends no file and fails on nothing ($status): $resent" \
  bash -c '[ "$2" = 0 ] && ! grep -q "^[<>]f" <<<"$1"' _ "$resent" "$status"
check "a copy back from the mount is the source, names in their case" \
  bash -c 'rm -rf "$3" && cp -r "$2" "$3" && diff -r "$1" "$3"' _ "$src/Deep Folder" "$mnt/rsynced" "$work/copied_back"
listing=$(ls "$mnt/rsynced" "$mnt/rsynced/docs" "$mnt/rsynced/Inner dir")
check "the mount lists the lower-case 8.3 names as written: $listing" \
  bash -c 'grep -qx notes.txt <<<"$1" && grep -qx read.TXT <<<"$1" && grep -qx data.bin <<<"$1" && grep -qx docs <<<"$1"' _ "$listing"
check "rsync kept the file's time" test "$(stat -c %Y "$mnt/rsynced/Inner dir/random data.bin")" = \
  "$(stat -c %Y "$src/Deep Folder/Inner dir/random data.bin")"
check "touch -d of a directory" t touch -d '2002-03-04 05:06:08' "$mnt/tree/Deep Folder"
check "cat through the mount" test "$(t cat "$mnt/tree/Deep Folder/Moved Long Name.txt")" = "$(printf 'first line\n2nd line')"
# A directory whose listing takes the kernel several replies lists whole,
# each entry once.
mkdir "$mnt/many"
(cd "$mnt/many" && for i in $(seq 150); do : >"A rather long file name number $i.txt"; done)
check "a long listing through the mount has every entry once" \
  test "$(t ls "$mnt/many" | sort -u | wc -l)" = 150 -a "$(t ls "$mnt/many" | wc -l)" = 150

# --- Names FAT cannot hold: EINVAL, and nothing changes. ----------------
before=$(mdir -/ -i "$img" :: 2>&1)
for bad in 'a:b' 'what?' 'star*name' 'pipe|name' 'trailing dot.'; do
  out=$(t touch "$mnt/tree/$bad" 2>&1)
  check "touch '$bad' fails with EINVAL: $out" grep -q 'Invalid argument' <<<"$out"
  out=$(t mkdir "$mnt/tree/$bad" 2>&1)
  check "mkdir '$bad' fails with EINVAL: $out" grep -q 'Invalid argument' <<<"$out"
  out=$(t perl -e 'rename($ARGV[0], $ARGV[1]) or print "$!"' "$mnt/tree/SHORT.TXT" "$mnt/tree/$bad")
  check "rename to '$bad' fails with EINVAL: $out" grep -q 'Invalid argument' <<<"$out"
done
out=$(t ln -s SHORT.TXT "$mnt/tree/link" 2>&1)
check "a symbolic link is refused with EPERM: $out" grep -q 'Operation not permitted' <<<"$out"
check "the refused names changed nothing" test "$before" = "$(mdir -/ -i "$img" :: 2>&1)"
stop_mount "$mnt"

out=$work/out
mkdir "$out"
check "mcopy reads the tree back" t mcopy -s -n -i "$img" ::/tree "$out/"
check "every file and long name as the host tools left them" diff -r "$expected" "$out/tree"
check "the touched date is on the disk" grep -q '2001-02-03' <<<"$(mdir -i "$img" ::/tree/SHORT.TXT 2>&1)"
check "the directory's touched date is on the disk" grep -q 'Deep Folder.*2002-03-04\|2002-03-04.*Deep Folder' <<<"$(mdir -i "$img" ::/tree 2>&1)"
kept=$(mdir -i "$img" "::/kept" "::/kept/Inner dir" 2>&1)
check "cp -a kept the file's and the directory's times: $kept" bash -c '[ "$(grep -c "2004-05-06   7:08" <<<"$1")" = 2 ]' _ "$kept"
check "no scratch file of the save is left" bash -c '! mdir -/ -i "$1" :: 2>&1 | grep -q "tmp~"' _ "$img"
check "mcopy reads rsync's copy back, long names kept" t mcopy -s -n -i "$img" ::/rsynced "$out/"
check "rsync's copy on the disk is the source" diff -r "$src/Deep Folder" "$out/rsynced"
shown=$(mdir -/ -b -i "$img" ::/rsynced 2>&1)
check "mdir shows the 8.3 names as written: $shown" \
  bash -c 'grep -qx "::/rsynced/notes.txt" <<<"$1" && grep -qx "::/rsynced/docs/read.TXT" <<<"$1"' _ "$shown"
check "no temporary file of rsync is left" bash -c '! mdir -/ -b -a -i "$1" ::/rsynced 2>&1 | grep -q "/\.[^./]"' _ "$img"
clean_fsck "$img"

# --- A labelled disk's root shows the label's time. ---------------------
labelled=$work/labelled.img
# The label entry takes mkfs.fat's time, in FAT's two-second steps: between
# the clock before it (less a step) and after it, however long it took.
made_from=$(date +%s)
mkfs.fat -C -n DATED "$labelled" 1440 >/dev/null
made_by=$(date +%s)
touch -d '2011-06-07 08:09:10' "$labelled"
start_mount "$labelled" "$work/mnt_label" || exit 1
root_time=$(stat -c %Y "$work/mnt_label")
check "the labelled root shows the label entry's time ($(stat -c %y "$work/mnt_label"))" \
  test "$root_time" -ge $((made_from - 2)) -a "$root_time" -le "$made_by"
stop_mount "$work/mnt_label"

# --- A CD-ROM image is served read-only. --------------------------------
iso=$work/disc.iso
mkdir -p "$work/isosrc/Docs"
echo "on the disc" >"$work/isosrc/Docs/Notes.txt"
xorriso -as mkisofs -quiet -R -J -o "$iso" "$work/isosrc" 2>/dev/null
start_mount "$iso" "$work/mnt_iso" || exit 1
check "a file of the disc reads" test "$(t cat "$work/mnt_iso/Docs/Notes.txt")" = "on the disc"
out=$(t touch "$work/mnt_iso/new" 2>&1)
check "a change on the disc fails with EROFS: $out" grep -q 'Read-only file system' <<<"$out"
stop_mount "$work/mnt_iso"

# --- A read-only image file, served by an unprivileged user: read-only. -
chmod 755 "$work"
ro=$work/ro.img
cp "$img" "$ro" && chmod 444 "$ro"
mkdir "$work/mnt_ro" && chown 65534:65534 "$work/mnt_ro"
as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
start_mount "$ro" "$work/mnt_ro" || exit 1
check "the unprivileged user reads the read-only image" \
  test "$("${as_user[@]}" timeout 30 cat "$work/mnt_ro/tree/SHORT.TXT")" = short
out=$("${as_user[@]}" timeout 30 touch "$work/mnt_ro/new" 2>&1)
check "a change on the read-only image fails with EROFS: $out" grep -q 'Read-only file system' <<<"$out"
stop_mount "$work/mnt_ro"
as_user=()
check "the read-only image is unchanged" cmp -s "$img" "$ro"

# --- A writer through the mount while hvtool fat put writes the image. --
img2=$work/b.img
mkfs.fat -C "$img2" 1440 >/dev/null
for i in $(seq 12); do head -c $((9000 + i * 1500)) /dev/urandom >"$work/data$i"; done
start_mount "$img2" "$work/mnt2" || exit 1
(for i in $(seq 12); do t "$hvtool" fat "$img2" put "$work/data$i" "PUT$i.BIN" || echo "put $i failed"; done) >"$work/puts.log" 2>&1 &
putter=$!
for i in $(seq 12); do check "cp through the mount while hvtool writes ($i)" t cp "$work/data$i" "$work/mnt2/Mounted copy $i.bin"; done
t tail -s 0.02 --pid="$putter" -f /dev/null
check "every hvtool fat put succeeded: $(cat "$work/puts.log")" test ! -s "$work/puts.log"
stop_mount "$work/mnt2"
for i in $(seq 12); do
  check "the file written through the mount is whole ($i)" cmp -s "$work/data$i" <(mtype -i "$img2" "::/Mounted copy $i.bin")
  check "the file hvtool put is whole ($i)" cmp -s "$work/data$i" <(mtype -i "$img2" "::/PUT$i.BIN")
done
clean_fsck "$img2"

# --- Partition 1 of a hard-disk image, while hvtool fat writes it too. --
hd=$work/hd.img
t "$hvtool" mkimage "$hd" --size 40M --fat 32 --label "HARD DISK" || echo "mkimage failed"
start_mount "$hd@1" "$work/mnt_hd" || exit 1
(for i in $(seq 6); do t "$hvtool" fat "$hd@1" put "$work/data$i" "PUT$i.BIN" || echo "put $i failed"; done) >"$work/puts.log" 2>&1 &
putter=$!
for i in $(seq 6); do check "cp onto the partition while hvtool writes ($i)" t cp "$work/data$i" "$work/mnt_hd/Mounted copy $i.bin"; done
t tail --pid="$putter" -f /dev/null
check "every hvtool fat put to the partition succeeded: $(cat "$work/puts.log")" test ! -s "$work/puts.log"
stop_mount "$work/mnt_hd"
for i in $(seq 6); do
  check "the file written through the partition's mount is whole ($i)" cmp -s "$work/data$i" <(mtype -i "$hd@@1M" "::/Mounted copy $i.bin")
  check "the file hvtool put to the partition is whole ($i)" cmp -s "$work/data$i" <(mtype -i "$hd@@1M" "::/PUT$i.BIN")
done
dd if="$hd" of="$work/hd_part.img" bs=1M skip=1 status=none
clean_fsck "$work/hd_part.img"

# --- A mount whose server was killed is cleared by the next mount. ------
start_mount "$img2" "$work/mnt2" || exit 1
kill -9 "$server"
wait "$server" 2>/dev/null
server=
# The kernel answers stat from its cache for up to a second, then says
# the mount has lost its server.
dead_mount() {
  for _ in $(seq 50); do
    [[ $(stat "$1" 2>&1) == *'not connected'* ]] && return 0
    sleep 0.1
  done
  return 1
}
check "the killed server left a dead mount" dead_mount "$work/mnt2"
start_mount "$img2" "$work/mnt2" || exit 1
# Under load the new server's first answers may come late (bounded wait);
# what it said and what is mounted there are shown when it never does.
serves() {
  for _ in $(seq 120); do
    test -f "$1/PUT1.BIN" && return 0
    sleep 0.1
  done
  echo "  at $1: $(ls "$1" 2>&1 | head -3 | tr '\n' ' '); $(grep -c " $1 " /proc/self/mountinfo) mounts;" \
    "server: $(cat "$work/server.log")"
  return 1
}
check "the new server serves the same directory" serves "$work/mnt2"
stop_mount "$work/mnt2"
clean_fsck "$img2"

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
