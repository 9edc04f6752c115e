#!/bin/sh
# Builds the fuzz targets with clang and runs each briefly (default 45 s
# each): the FAT volume on a seed corpus of small mkfs.fat/mtools images
# (FAT12 floppies whole, FAT16 and FAT32 volumes cut after their last used
# sector: the target runs an image on in zeros to its stated size), the
# ISO 9660 reader on small xorriso images, the hard-disk reader on
# partition_seeds.sh's small disk images.
# Usage: tests/fuzz/run_brief.sh [SECONDS] [BUILD_DIR]
set -eu
seconds=${1:-45}
src=$(cd "$(dirname "$0")/../.." && pwd)
build=${2:-"$src/build-fuzz"}

cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DHV_TESTS=ON -DHV_FUZZ=ON >/dev/null
cmake --build "$build" --target fuzz_fat fuzz_iso fuzz_partitions

corpus="$build/fuzz/corpus"
mkdir -p "$corpus"
export MTOOLS_SKIP_CHECK=1
seed() {  # seed NAME KILOBYTES [mkfs options...]
  name=$1 kb=$2
  shift 2
  img="$corpus/$name"
  [ -f "$img" ] && return 0
  mkfs.fat -C --invariant "$@" "$img" "$kb" >/dev/null
  printf 'hello\r\n' >"$build/fuzz/h.txt"
  mcopy -i "$img" "$build/fuzz/h.txt" ::/HELLO.TXT
  mmd -i "$img" ::/SUB
  mcopy -i "$img" "$build/fuzz/h.txt" "::/SUB/a long name.txt"
}
seed fat12-100k 100 -n SEED
seed fat12-64k-2spc 64 -s 2 -r 32
seed fat12-160k 160 -M 0xFE -g 1/8 -s 1 -r 64

le16() {  # le16 FILE OFFSET: the little-endian 16-bit value there
  od -An -tu1 -j "$2" -N2 "$1" | awk '{print $1 + 256 * $2}'
}
le32() {  # le32 FILE OFFSET
  od -An -tu1 -j "$2" -N4 "$1" | awk '{print $1 + 256 * ($2 + 256 * ($3 + 256 * $4))}'
}
# volume NAME MEGABYTES [mkfs options...]: a FAT16 or FAT32 volume with
# files, cut 32 clusters after the start of its data area.
volume() {
  name=$1 mb=$2
  shift 2
  img="$corpus/$name"
  [ -f "$img" ] && return 0
  rm -f "$img.full"
  truncate -s "${mb}M" "$img.full"
  mkfs.fat --invariant "$@" "$img.full" >/dev/null
  printf 'hello\r\n' >"$build/fuzz/h.txt"
  mcopy -i "$img.full" "$build/fuzz/h.txt" ::/HELLO.TXT
  mmd -i "$img.full" ::/SUB "::/A Long Directory Name"
  mcopy -i "$img.full" "$build/fuzz/h.txt" "::/SUB/a long name.txt"
  perfat=$(le16 "$img.full" 22)
  [ "$perfat" -eq 0 ] && perfat=$(le32 "$img.full" 36)
  data=$(($(le16 "$img.full" 14) + $(od -An -tu1 -j16 -N1 "$img.full" | tr -d ' ') * perfat +
    ($(le16 "$img.full" 17) * 32 + 511) / 512))
  spc=$(od -An -tu1 -j13 -N1 "$img.full" | tr -d ' ')
  head -c $(((data + 32 * spc) * 512)) "$img.full" >"$img"
  rm -f "$img.full"
}
volume fat16-16m 16 -F 16 -s 4
volume fat32-34m 34 -F 32 -s 1 -f 1 -R 8
volume fat32-34m-two-fats 34 -F 32 -s 1 -R 8

# Hostile images: SUB (cluster 2) holding IN.TXT, K.TXT in the root, and
# one more entry in SUB after ".", ".." and IN.TXT.
damaged() {  # damaged NAME ENTRY (printf format of the 32 bytes)
  img="$corpus/$1"
  [ -f "$img" ] && return 0
  mkfs.fat -C --invariant "$img" 100 >/dev/null
  mmd -i "$img" ::/SUB
  printf 'in\r\n' >"$build/fuzz/h.txt"
  mcopy -i "$img" "$build/fuzz/h.txt" ::/SUB/IN.TXT
  mcopy -i "$img" "$build/fuzz/h.txt" ::/K.TXT
  reserved=$(le16 "$img" 14) fats=$(od -An -tu1 -j16 -N1 "$img" | tr -d ' ')
  roots=$(le16 "$img" 17) perfat=$(le16 "$img" 22)
  data=$(((reserved + fats * perfat) * 512 + roots * 32))
  # shellcheck disable=SC2059
  printf "$2" | dd of="$img" bs=1 seek=$((data + 3 * 32)) conv=notrunc 2>/dev/null
}
z14='\000\000\000\000\000\000\000\000\000\000\000\000\000\000'
# A name that climbs out of its directory: "\..\..\K" + "TXT" (134 is "\").
damaged hostile-name "\134..\134..\134KTXT\040$z14\000\000\002\000\000\000"
# A directory LOOP whose first cluster is SUB's own.
damaged directory-loop "LOOP       \020$z14\002\000\000\000\000\000"
# A long name that holds a "/" (its 4th character, in the root's first entry).
img="$corpus/damaged-long-name"
if [ ! -f "$img" ]; then
  mkfs.fat -C --invariant "$img" 100 >/dev/null
  mcopy -i "$img" "$build/fuzz/h.txt" "::/abc def.txt"
  root=$((($(le16 "$img" 14) + $(od -An -tu1 -j16 -N1 "$img" | tr -d ' ') * $(le16 "$img" 22)) * 512))
  printf '/' | dd of="$img" bs=1 seek=$((root + 7)) conv=notrunc 2>/dev/null
fi

# CD-ROM images: each name set, links, a deep tree moved by Rock Ridge, and
# one cut short in its root directory.
isocorpus="$build/fuzz/iso-corpus"
tree="$build/fuzz/iso-tree"
if [ ! -d "$isocorpus" ]; then
  mkdir -p "$isocorpus" "$tree/sub/d2/d3/d4/d5/d6/d7/d8/d9"
  printf 'hello\n' >"$tree/a.txt"
  printf 'inner\n' >"$tree/sub/a long name with blanks.txt"
  printf 'deep\n' >"$tree/sub/d2/d3/d4/d5/d6/d7/d8/d9/end.txt"
  ln -sf ../a.txt "$tree/sub/link"
  iso() {  # iso NAME [mkisofs options...]
    name=$1
    shift
    xorriso -as mkisofs -quiet -no-pad "$@" -o "$isocorpus/$name" "$tree" 2>/dev/null
  }
  iso rock-ridge-joliet -R -J
  iso joliet --norock -J
  iso plain --norock
  xorriso -outdev "$isocorpus/relocated" -compliance deep_paths_off -map "$tree" / >/dev/null 2>&1
  head -c 38000 "$isocorpus/rock-ridge-joliet" >"$isocorpus/cut-short"
fi

fuzz() {  # fuzz TARGET CORPUS MAX_LEN
  "$build/fuzz/$1" -max_total_time="$seconds" -max_len="$3" -timeout=10 -rss_limit_mb=2048 "$2"
}
fuzz fuzz_fat "$corpus" 600000
fuzz fuzz_iso "$isocorpus" 262144

disks="$build/fuzz/corpus-partitions"
sh "$src/tests/fuzz/partition_seeds.sh" "$disks"
fuzz fuzz_partitions "$disks" 140000
