#pragma once
#include <cstdint>
#include <string>

namespace media {

// The FAT type a new partition is made for; it decides the MBR type byte
// and the sizes the partition may have.
enum class NewFatKind {
  kFat16,  // type 0x0E (FAT16, LBA): partition from 4 MiB to under 4 GiB
  kFat32,  // type 0x0C (FAT32, LBA): partition from 33 MiB to the MBR's 2 TiB
};

// Where the new partition lies, in bytes from the image's start: a window
// for the formatter (mkfs.fat --offset, or the FAT driver's format).
struct NewPartition {
  std::uint64_t start = 0;
  std::uint64_t bytes = 0;
};

// Makes an empty hard-disk image file of `bytes` (whole 512-byte sectors)
// at `path`, which must not exist yet: an MBR (written by libfdisk, with a
// fresh disk identifier) whose one primary partition, number 1 and active,
// starts at 1 MiB and runs to the image's end. The file is sparse and the
// partition is not formatted.
//
// The partition sizes each kind allows are those a FAT of that kind can
// fill with 512-byte sectors (a FAT16 needs at least 4085 clusters and has
// at most 65524 of at most 64 KiB; a FAT32 at least 65525), rounded to
// whole MiB. Throws MediaError for a size outside them or not whole
// sectors, an existing path, and any failure to write (leaving no file).
NewPartition MakeHardDiskImage(const std::string& path, std::uint64_t bytes, NewFatKind kind);

}  // namespace media
