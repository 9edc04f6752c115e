#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/fat/little_endian.h"

namespace fat {

// The boot sector's BIOS parameter block: the DOS 3.31 fields and the DOS 4
// extension (signature 0x29, serial, label, file system type) as FAT12 and
// FAT16 have them. On FAT32 the FAT32 fields (RawFat32Bpb) come at 0x24
// and move the DOS 4 extension kFat32ExtensionShift bytes on, to 0x40.
struct RawBootSector {
  std::uint8_t jump[3];              // 0x00 EB xx 90 or E9 xx xx
  char oemName[8];                   // 0x03
  Le16 bytesPerSector;               // 0x0B
  std::uint8_t sectorsPerCluster;    // 0x0D power of two
  Le16 reservedSectors;              // 0x0E boot sector and what follows it
  std::uint8_t numFats;              // 0x10
  Le16 rootEntries;                  // 0x11 0 on FAT32
  Le16 totalSectors16;               // 0x13 0: see totalSectors32
  std::uint8_t media;                // 0x15 media descriptor
  Le16 sectorsPerFat;                // 0x16 0 on FAT32
  Le16 sectorsPerTrack;              // 0x18
  Le16 heads;                        // 0x1A
  Le32 hiddenSectors;                // 0x1C
  Le32 totalSectors32;               // 0x20
  std::uint8_t driveNumber;          // 0x24
  std::uint8_t reserved;             // 0x25
  std::uint8_t extendedSignature;    // 0x26 0x29 when the next three fields are valid
  Le32 serialNumber;                 // 0x27
  char volumeLabel[11];              // 0x2B
  char fileSystemType[8];            // 0x36 "FAT12   "
};
static_assert(sizeof(RawBootSector) == 0x3E);

// The fields FAT32 puts after the DOS 3.31 fields, at 0x24 (Microsoft's
// FAT specification, fatgen103).
struct RawFat32Bpb {
  Le32 sectorsPerFat;                // 0x24 the FAT size (the 16-bit field is 0)
  Le16 extFlags;                     // 0x28 bit 7: only the FAT in bits 0-3 is used
  Le16 version;                      // 0x2A 0.0 is the only version there is
  Le32 rootCluster;                  // 0x2C the root directory's first cluster
  Le16 fsInfoSector;                 // 0x30 in the reserved area; 0 or FFFFh: none
  Le16 backupBootSector;             // 0x32 usually 6; 0 or FFFFh: none
  std::uint8_t reserved[12];         // 0x34
};
static_assert(sizeof(RawFat32Bpb) == 28);
inline constexpr std::size_t kFat32BpbOffset = offsetof(RawBootSector, driveNumber);
// How far the DOS 4 extension lies further on in a FAT32 boot sector.
inline constexpr std::size_t kFat32ExtensionShift = sizeof(RawFat32Bpb);

inline constexpr std::uint8_t kExtendedBootSignature = 0x29;
// Bit 7 of the FAT32 extended flags: the FATs are not mirrored, and only
// the one numbered in bits 0-3 is read and written.
inline constexpr std::uint16_t kFatMirroringOff = 0x0080;

// Where everything of a mounted volume lies, in sectors from the start of
// the disk. Cluster numbers run from 2 to clusterCount + 1.
struct VolumeLayout {
  int fatBits = 12;                  // 12, 16 or 32, by the cluster count
  std::uint8_t media = 0;
  bool hasBpb = true;                // false: a DOS 1.x disk known by its FAT id
  std::uint32_t sectorsPerCluster = 0;
  std::uint32_t reservedSectors = 0;
  std::uint32_t numFats = 0;
  std::uint32_t sectorsPerFat = 0;
  std::uint32_t rootEntries = 0;     // the fixed root's entries; 0 on FAT32
  std::uint32_t totalSectors = 0;
  std::uint32_t fatStart = 0;
  std::uint32_t rootStart = 0;       // the fixed root (FAT12, FAT16)
  std::uint32_t rootSectors = 0;
  std::uint32_t dataStart = 0;
  std::uint32_t clusterCount = 0;
  std::uint32_t rootCluster = 0;     // FAT32: the root directory's first cluster
  std::uint32_t fsInfoSector = 0;    // FAT32: 0 when there is none in the reserved area
  std::uint32_t backupBootSector = 0;  // FAT32: 0 when there is none in the reserved area
  bool mirrored = true;              // every FAT copy is written (else only activeFat)
  std::uint32_t activeFat = 0;       // the copy read first (the only one used when not mirrored)

  std::uint32_t ClusterBytes() const { return sectorsPerCluster * 512; }
  std::uint32_t ClusterLba(std::uint32_t cluster) const { return dataStart + (cluster - 2) * sectorsPerCluster; }
  std::uint32_t MaxCluster() const { return clusterCount + 1; }
  // Whether the root directory is a cluster chain (FAT32) rather than a
  // fixed area before the data.
  bool RootIsChain() const { return fatBits == 32; }
};

// The layout a boot sector describes, checked against the FAT rules and
// against a device of deviceSectors sectors; nothing when the sector holds
// no BPB that can be trusted (no jump instruction, sector size other than
// 512, zero or inconsistent fields, a FAT too small for its clusters, a
// system area past the end of the device, a FAT32 root directory outside
// the volume). The FAT type follows from the cluster count alone, as
// Microsoft's specification has it.
std::optional<VolumeLayout> ParseBootSector(std::span<const std::uint8_t> sector, std::uint32_t deviceSectors);
// The same check, giving in `reason` (when not null) what is wrong with a
// boot sector it refuses, in words for an error message.
std::optional<VolumeLayout> CheckBootSector(std::span<const std::uint8_t> sector, std::uint32_t deviceSectors,
                                            std::string* reason);

// The layout of a disk without a BPB (DOS 1.x and 2.x floppies): one of the
// 40-track formats, recognised by the device size and the FAT id byte (the
// first byte of the first FAT, followed by FF FF).
std::optional<VolumeLayout> LayoutFromFatId(std::span<const std::uint8_t> firstFatSector,
                                            std::uint32_t deviceSectors);

// How far the boot sector's DOS 4 extension lies after where RawBootSector
// has it: a RawBootSector read this many bytes into the sector holds it in
// its DOS 4 fields.
inline std::size_t ExtensionShift(const VolumeLayout& l) { return l.fatBits == 32 ? kFat32ExtensionShift : 0; }

}  // namespace fat
