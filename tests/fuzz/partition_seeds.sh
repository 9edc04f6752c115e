#!/bin/sh
# Writes the partition reader's seed corpus into DIR: small images made with
# sfdisk and mkfs.fat (MBR with logical partitions, GPT, a disk without a
# table), their damaged cousins, and the first bytes of foreign formats.
# Usage: tests/fuzz/partition_seeds.sh DIR
set -eu
corpus=$1
mkdir -p "$corpus"
new() {  # new NAME KILOBYTES: an empty image; false when it exists already
  img="$corpus/$1"
  [ -f "$img" ] && return 1
  truncate -s "$2K" "$img"
}
table() {  # table IMAGE: sfdisk script on stdin
  sfdisk -q --no-reread --no-tell-kernel "$1" >/dev/null
}
entry() {  # entry IMAGE SECTOR SLOT TYPE FIRST SECTORS: an MBR/EBR entry by hand
  printf "$(printf '\\%03o\\000\\000\\000\\%03o\\000\\000\\000' 0 "$4")" |
    dd of="$1" bs=1 seek=$(($2 * 512 + 446 + $3 * 16)) conv=notrunc 2>/dev/null
  le32 "$5" | dd of="$1" bs=1 seek=$(($2 * 512 + 446 + $3 * 16 + 8)) conv=notrunc 2>/dev/null
  le32 "$6" | dd of="$1" bs=1 seek=$(($2 * 512 + 446 + $3 * 16 + 12)) conv=notrunc 2>/dev/null
}
le32() {
  printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24)))"
}

# A FAT12 primary, and an extended partition (EBRs at sectors 104 and 167)
# with a FAT16-typed and a Linux logical partition.
mbr='label: dos
start=4, size=100, type=1, bootable
start=104, size=140, type=5
start=106, size=60, type=6
start=168, size=60, type=83
'
fat12() {  # fat12 IMAGE SECTOR KILOBYTES: a small FAT12 volume at SECTOR
  mkfs.fat --invariant --offset="$2" -h "$2" -F 12 -s 1 -r 16 -f 1 "$1" "$3" >/dev/null 2>&1
}
if new mbr-logical 128; then
  printf '%s' "$mbr" | table "$img"
  fat12 "$img" 4 50
fi
if new gpt 128; then
  printf 'label: gpt\nfirst-lba: 34\nstart=34, size=100, type=EBD0A0A2-B9E5-4433-87C0-68B6B72699C7\nstart=134, size=40, type=L\n' |
    table "$img"
  fat12 "$img" 34 50
fi
[ -f "$corpus/superfloppy" ] || mkfs.fat -C --invariant -F 12 -s 1 -r 16 -f 1 "$corpus/superfloppy" 64 >/dev/null
if new mbr-chain-loop 128; then
  printf '%s' "$mbr" | table "$img"
  entry "$img" 167 1 5 0 40  # the second EBR links back to the first
fi
if [ ! -f "$corpus/mbr-overlap-beyond" ]; then
  img="$corpus/mbr-overlap-beyond"
  cp "$corpus/mbr-logical" "$img"
  entry "$img" 0 2 12 10 100000  # over partition 1 and past the end
  entry "$img" 0 3 14 0 8        # over the MBR itself
fi
if [ ! -f "$corpus/mbr-truncated" ]; then
  head -c 600 "$corpus/mbr-logical" >"$corpus/mbr-truncated"
fi
if [ ! -f "$corpus/gpt-header" ]; then
  head -c 1024 "$corpus/gpt" >"$corpus/gpt-header"
fi
# Foreign formats: a qcow2 header, a dynamic VHD's footer after its copy.
[ -f "$corpus/qcow2" ] || { printf 'QFI\373\000\000\000\003'; head -c 504 /dev/zero; } >"$corpus/qcow2"
if [ ! -f "$corpus/vhd-fixed" ]; then
  cp "$corpus/mbr-logical" "$corpus/vhd-fixed"
  { printf 'conectix'; head -c 52 /dev/zero; printf '\000\000\000\002'; head -c 448 /dev/zero; } >>"$corpus/vhd-fixed"
fi
