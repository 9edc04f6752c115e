#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace media {

// Sectors are always 512 bytes: image files use them, and block devices
// with other logical sector sizes are refused.
inline constexpr std::uint64_t kSectorBytes = 512;

enum class TableKind {
  kNone,  // no partition table: a file system starts at sector 0 ("superfloppy")
  kMbr,   // MBR (DOS) table: primary, extended and logical partitions
  kGpt,   // GUID partition table
};

// One partition as the table describes it, checked against the image.
struct Partition {
  // As sfdisk counts: MBR 1-4 for the primary slots (an empty slot keeps
  // its number), 5 and up for logical partitions in chain order; GPT the
  // entry number from 1. 0 is the whole disk of a disk without a table.
  int number = 0;
  // Bytes from the start of the disk, and the partition's bytes that lie in
  // the image (start + bytes <= the disk's bytes always; less than the table
  // says when it reaches beyond the image's end, see `damage`). Both are
  // whole sectors.
  std::uint64_t start = 0;
  std::uint64_t bytes = 0;
  std::uint8_t mbrType = 0;  // the MBR type byte; 0 on GPT and without a table
  std::string gptType;       // GPT type GUID in upper case; empty otherwise
  std::string gptName;       // GPT partition name (UTF-8); empty otherwise
  bool logical = false;      // inside the extended partition
  bool extended = false;     // the extended partition itself (a container)
  bool active = false;       // MBR boot flag
  bool hidden = false;       // a hidden FAT type (0x11, 0x14, ...): DOS gives it no letter
  // A FAT volume for the FAT driver: an MBR FAT type (whatever its content,
  // so a fresh partition can be formatted), a GPT basic-data partition whose
  // content libblkid recognises as FAT, or a disk without a table whose
  // sector 0 is a FAT boot sector.
  bool fat = false;
  std::string fsType;    // libblkid's name for the content ("vfat", "ext4", "ntfs", "swap"); empty when unknown
  std::string fsLabel;   // the content's volume label as libblkid reads it
  std::string typeName;  // the type's human name ("W95 FAT32 (LBA)", "Linux", "EFI System")
  // What is wrong with this partition, one sentence; empty when it is sound.
  // A damaged partition (overlapping another, cut off by the image's end,
  // reaching into the table's sectors) is served write-protected.
  std::string damage;
};

struct DiskLayout {
  TableKind kind = TableKind::kNone;
  // The image's bytes that count as disk (whole sectors; a fixed VHD's
  // footer is not counted).
  std::uint64_t diskBytes = 0;
  // In number order: primaries, then logical partitions in chain order (the
  // order sfdisk lists them). Partitions the table names but the image cannot
  // hold at all (zero size, starting past the end, repeated by a looping
  // chain) are left out and named in `problems`.
  std::vector<Partition> partitions;
  // Everything found wrong with the table, one sentence each, the damaged
  // partitions' sentences among them. Empty for a sound table.
  std::vector<std::string> problems;
  // The sectors this layout was read from, ascending, each once: sector 0,
  // a GPT's headers and entry arrays, the EBRs of an extended chain, and
  // each partition's first sector (its file system's type decides whether
  // it is FAT). While none of them changes, neither does the layout (the
  // disk's size aside).
  std::vector<std::uint64_t> tableSectors;
};

// Whether sectors [first, first + count) include one of the layout's
// table sectors.
bool TouchesTable(const DiskLayout& layout, std::uint64_t first, std::uint64_t count);

// The partition with that number; nullptr when the layout has none.
const Partition* FindPartition(const DiskLayout& layout, int number);

}  // namespace media
