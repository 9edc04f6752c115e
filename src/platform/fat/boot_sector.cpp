#include "platform/fat/boot_sector.h"

#include <cstring>
#include <string>

#include "platform/bios/floppy_formats.h"

namespace fat {

namespace {

// Cluster-count limits that decide the FAT type (Microsoft's FAT
// specification, fatgen103): fewer than 4085 clusters is FAT12, fewer than
// 65525 FAT16, else FAT32, whose cluster numbers end at 0FFFFFF6h (entries
// from 0FFFFFF7h up mark bad clusters and chain ends).
constexpr std::uint32_t kMaxFat12Clusters = 4084;
constexpr std::uint32_t kMaxFat16Clusters = 65524;
constexpr std::uint32_t kMaxFat32Clusters = 0x0FFFFFF5;
// 64 KB clusters of 512-byte sectors: the largest FAT knows.
constexpr std::uint32_t kMaxSectorsPerCluster = 128;

bool IsMediaDescriptor(std::uint8_t m) { return m == 0xF0 || m >= 0xF8; }

// Records why a boot sector is refused (when the caller asks) and gives
// false, so every check reads `return Refuse(...)`.
bool Refuse(std::string* reason, const std::string& why) {
  if (reason) *reason = why;
  return false;
}

// A FAT32 area field (FSInfo, backup boot sector) that names a sector of
// the reserved area other than the boot sector; 0 for none.
std::uint32_t ReservedSectorOrNone(std::uint16_t field, std::uint32_t reservedSectors) {
  return field != 0 && field != 0xFFFF && field < reservedSectors ? field : 0;
}

// The FAT32 fields of a layout whose cluster count made it FAT32.
bool CompleteFat32(VolumeLayout& l, const RawFat32Bpb& f, std::string* reason) {
  if (l.rootEntries != 0) return Refuse(reason, "a FAT32 volume has a root directory entry count");
  if (f.version.get() != 0) return Refuse(reason, "the FAT32 version is not 0.0");
  l.rootCluster = f.rootCluster.get();
  if (l.rootCluster < 2 || l.rootCluster > l.MaxCluster())
    return Refuse(reason, "the root directory's first cluster (" + std::to_string(l.rootCluster) +
                              ") lies outside the volume");
  const std::uint16_t flags = f.extFlags.get();
  l.mirrored = (flags & kFatMirroringOff) == 0;
  l.activeFat = l.mirrored ? 0 : flags & 0x0F;
  if (l.activeFat >= l.numFats) return Refuse(reason, "the active FAT is not one of the volume's FATs");
  l.fsInfoSector = ReservedSectorOrNone(f.fsInfoSector.get(), l.reservedSectors);
  l.backupBootSector = ReservedSectorOrNone(f.backupBootSector.get(), l.reservedSectors);
  if (l.backupBootSector == l.fsInfoSector) l.backupBootSector = 0;
  return true;
}

// Completes a layout from its BPB fields; false (with the reason) when they
// are inconsistent. `fat32` holds the FAT32 fields when the sector has them
// (the 16-bit FAT size is 0).
bool Complete(VolumeLayout& l, std::uint32_t deviceSectors, const RawFat32Bpb* fat32, std::string* reason) {
  if (l.sectorsPerCluster == 0 || (l.sectorsPerCluster & (l.sectorsPerCluster - 1)) != 0 ||
      l.sectorsPerCluster > kMaxSectorsPerCluster)
    return Refuse(reason, "sectors per cluster is not a power of two up to 128");
  if (l.reservedSectors < 1) return Refuse(reason, "no reserved sector for the boot sector");
  if (l.numFats < 1 || l.numFats > 4) return Refuse(reason, "the number of FATs is not 1 to 4");
  if (l.sectorsPerFat == 0) return Refuse(reason, "the FAT has no sectors");
  if (l.totalSectors == 0) return Refuse(reason, "the total sector count is 0");
  if (!IsMediaDescriptor(l.media)) return Refuse(reason, "the media descriptor is not F0h or F8h to FFh");
  l.fatStart = l.reservedSectors;
  l.rootSectors = (l.rootEntries * 32 + 511) / 512;
  // In 64 bits: lying fields must not wrap around to a plausible layout.
  const std::uint64_t rootStart = std::uint64_t(l.fatStart) + std::uint64_t(l.numFats) * l.sectorsPerFat;
  const std::uint64_t dataStart = rootStart + l.rootSectors;
  if (dataStart >= l.totalSectors) return Refuse(reason, "the system area fills the whole volume");
  if (dataStart > deviceSectors) return Refuse(reason, "the system area goes past the end of the image");
  l.rootStart = std::uint32_t(rootStart);
  l.dataStart = std::uint32_t(dataStart);
  l.clusterCount = (l.totalSectors - l.dataStart) / l.sectorsPerCluster;
  if (l.clusterCount == 0) return Refuse(reason, "the volume has no data clusters");
  if (l.clusterCount > kMaxFat32Clusters) return Refuse(reason, "too many clusters for FAT32");
  l.fatBits = l.clusterCount <= kMaxFat12Clusters ? 12 : l.clusterCount <= kMaxFat16Clusters ? 16 : 32;
  if (l.fatBits == 32) {
    if (!fat32) return Refuse(reason, "a FAT32 volume has a 16-bit FAT size");
    if (!CompleteFat32(l, *fat32, reason)) return false;
  } else if (l.rootEntries == 0) {
    return Refuse(reason, "the root directory has no entries");
  }
  // The FAT must hold an entry for every cluster number up to the last.
  const std::uint64_t entries = std::uint64_t(l.clusterCount) + 2;
  const std::uint64_t needed = l.fatBits == 12 ? (entries * 3 + 1) / 2 : entries * std::uint64_t(l.fatBits / 8);
  if (std::uint64_t(l.sectorsPerFat) * 512 < needed) return Refuse(reason, "the FAT is too small for the clusters");
  return true;
}

}  // namespace

std::optional<VolumeLayout> ParseBootSector(std::span<const std::uint8_t> sector, std::uint32_t deviceSectors) {
  return CheckBootSector(sector, deviceSectors, nullptr);
}

std::optional<VolumeLayout> CheckBootSector(std::span<const std::uint8_t> sector, std::uint32_t deviceSectors,
                                            std::string* reason) {
  if (sector.size() < 512) {
    Refuse(reason, "the boot sector is shorter than 512 bytes");
    return std::nullopt;
  }
  RawBootSector b;
  std::memcpy(&b, sector.data(), sizeof b);
  RawFat32Bpb fat32;
  std::memcpy(&fat32, sector.data() + kFat32BpbOffset, sizeof fat32);
  // DOS trusts a BPB only behind a jump instruction (short EB or near E9).
  if (b.jump[0] != 0xEB && b.jump[0] != 0xE9) {
    Refuse(reason, "no jump instruction at the start of the boot sector");
    return std::nullopt;
  }
  if (b.bytesPerSector.get() != 512) {
    Refuse(reason, "the sector size is not 512 bytes");
    return std::nullopt;
  }
  VolumeLayout l;
  l.media = b.media;
  l.sectorsPerCluster = b.sectorsPerCluster;
  l.reservedSectors = b.reservedSectors.get();
  l.numFats = b.numFats;
  l.rootEntries = b.rootEntries.get();
  l.totalSectors = b.totalSectors16.get() ? b.totalSectors16.get() : b.totalSectors32.get();
  // A 16-bit FAT size of 0 says the FAT32 fields follow the DOS 3.31 ones.
  const bool hasFat32Fields = b.sectorsPerFat.get() == 0;
  l.sectorsPerFat = hasFat32Fields ? fat32.sectorsPerFat.get() : b.sectorsPerFat.get();
  if (!Complete(l, deviceSectors, hasFat32Fields ? &fat32 : nullptr, reason)) return std::nullopt;
  return l;
}

std::optional<VolumeLayout> LayoutFromFatId(std::span<const std::uint8_t> firstFatSector,
                                            std::uint32_t deviceSectors) {
  if (firstFatSector.size() < 3 || firstFatSector[1] != 0xFF || firstFatSector[2] != 0xFF) return std::nullopt;
  for (const bios::FloppyFormat& f : bios::kFloppyFormats) {
    // Only the 40-track formats of DOS 1 and 2 were ever written without a
    // BPB; every later format has one.
    if (f.tracks != 40) continue;
    if (f.TotalSectors() != deviceSectors || f.mediaDescriptor != firstFatSector[0]) continue;
    VolumeLayout l;
    l.hasBpb = false;
    l.media = f.mediaDescriptor;
    l.sectorsPerCluster = f.sectorsPerCluster;
    l.reservedSectors = 1;
    l.numFats = 2;
    l.sectorsPerFat = f.sectorsPerFat;
    l.rootEntries = f.rootEntries;
    l.totalSectors = f.TotalSectors();
    if (Complete(l, deviceSectors, nullptr, nullptr)) return l;
  }
  return std::nullopt;
}

}  // namespace fat
