#include "platform/fat/boot_sector.h"

#include <cstring>
#include <string>

#include "platform/bios/floppy_formats.h"

namespace fat {

namespace {

// Cluster-count limits that decide the FAT type (Microsoft's FAT
// documentation, fatgen103): fewer than 4085 clusters is FAT12, fewer than 65525 FAT16.
constexpr std::uint32_t kMaxFat12Clusters = 4084;
constexpr std::uint32_t kMaxFat16Clusters = 65524;

bool IsMediaDescriptor(std::uint8_t m) { return m == 0xF0 || m >= 0xF8; }

// Records why a boot sector is refused (when the caller asks) and gives
// false, so every check reads `return Refuse(...)`.
bool Refuse(std::string* reason, const char* why) {
  if (reason) *reason = why;
  return false;
}

// Completes a layout from its BPB fields; false (with the reason) when they
// are inconsistent.
bool Complete(VolumeLayout& l, std::uint32_t reservedSectors, std::uint32_t deviceSectors, std::string* reason) {
  if (l.sectorsPerCluster == 0 || (l.sectorsPerCluster & (l.sectorsPerCluster - 1)) != 0 ||
      l.sectorsPerCluster > 128)
    return Refuse(reason, "sectors per cluster is not a power of two up to 128");
  if (reservedSectors < 1) return Refuse(reason, "no reserved sector for the boot sector");
  if (l.numFats < 1 || l.numFats > 4) return Refuse(reason, "the number of FATs is not 1 to 4");
  if (l.rootEntries == 0) return Refuse(reason, "the root directory has no entries");
  if (l.sectorsPerFat == 0) return Refuse(reason, "the FAT has no sectors (FAT32 is not served)");
  if (l.totalSectors == 0) return Refuse(reason, "the total sector count is 0");
  if (!IsMediaDescriptor(l.media)) return Refuse(reason, "the media descriptor is not F0h or F8h to FFh");
  l.fatStart = reservedSectors;
  l.rootStart = l.fatStart + l.numFats * l.sectorsPerFat;
  l.rootSectors = (l.rootEntries * 32 + 511) / 512;
  l.dataStart = l.rootStart + l.rootSectors;
  if (l.dataStart >= l.totalSectors) return Refuse(reason, "the system area fills the whole volume");
  if (l.dataStart > deviceSectors) return Refuse(reason, "the system area goes past the end of the image");
  l.clusterCount = (l.totalSectors - l.dataStart) / l.sectorsPerCluster;
  if (l.clusterCount == 0) return Refuse(reason, "the volume has no data clusters");
  if (l.clusterCount > kMaxFat16Clusters) return Refuse(reason, "too many clusters for FAT16 (FAT32 is not served)");
  l.fatBits = l.clusterCount <= kMaxFat12Clusters ? 12 : 16;
  // The FAT must hold an entry for every cluster number up to the last.
  const std::uint64_t entries = std::uint64_t(l.clusterCount) + 2;
  const std::uint64_t needed = l.fatBits == 12 ? (entries * 3 + 1) / 2 : entries * 2;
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
  l.numFats = b.numFats;
  l.sectorsPerFat = b.sectorsPerFat.get();
  l.rootEntries = b.rootEntries.get();
  l.totalSectors = b.totalSectors16.get() ? b.totalSectors16.get() : b.totalSectors32.get();
  if (!Complete(l, b.reservedSectors.get(), deviceSectors, reason)) return std::nullopt;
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
    l.numFats = 2;
    l.sectorsPerFat = f.sectorsPerFat;
    l.rootEntries = f.rootEntries;
    l.totalSectors = f.TotalSectors();
    if (Complete(l, 1, deviceSectors, nullptr)) return l;
  }
  return std::nullopt;
}

}  // namespace fat
