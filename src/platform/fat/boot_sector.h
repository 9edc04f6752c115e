#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/fat/little_endian.h"

namespace fat {

// The boot sector's BIOS parameter block: the DOS 3.31 fields and the DOS 4
// extension (signature 0x29, serial, label, file system type).
struct RawBootSector {
  std::uint8_t jump[3];              // 0x00 EB xx 90 or E9 xx xx
  char oemName[8];                   // 0x03
  Le16 bytesPerSector;               // 0x0B
  std::uint8_t sectorsPerCluster;    // 0x0D power of two
  Le16 reservedSectors;              // 0x0E boot sector and what follows it
  std::uint8_t numFats;              // 0x10
  Le16 rootEntries;                  // 0x11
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

inline constexpr std::uint8_t kExtendedBootSignature = 0x29;

// Where everything of a mounted volume lies, in sectors from the start of
// the disk. Cluster numbers run from 2 to clusterCount + 1.
struct VolumeLayout {
  int fatBits = 12;                  // 12 or 16
  std::uint8_t media = 0;
  bool hasBpb = true;                // false: a DOS 1.x disk known by its FAT id
  std::uint32_t sectorsPerCluster = 0;
  std::uint32_t numFats = 0;
  std::uint32_t sectorsPerFat = 0;
  std::uint32_t rootEntries = 0;
  std::uint32_t totalSectors = 0;
  std::uint32_t fatStart = 0;
  std::uint32_t rootStart = 0;
  std::uint32_t rootSectors = 0;
  std::uint32_t dataStart = 0;
  std::uint32_t clusterCount = 0;

  std::uint32_t ClusterBytes() const { return sectorsPerCluster * 512; }
  std::uint32_t ClusterLba(std::uint32_t cluster) const { return dataStart + (cluster - 2) * sectorsPerCluster; }
  std::uint32_t MaxCluster() const { return clusterCount + 1; }
};

// The layout a boot sector describes, checked against the FAT rules and
// against a device of deviceSectors sectors; nothing when the sector holds
// no FAT12 or FAT16 BPB that can be trusted (no jump instruction, sector
// size other than 512, zero or inconsistent fields, FAT32, a FAT too small
// for its clusters, a system area past the end of the device).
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

}  // namespace fat
