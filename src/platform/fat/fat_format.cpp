#include "platform/fat/fat_format.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "platform/fat/dir_entry.h"
#include "platform/fat/fat_volume.h"
#include "platform/fat/fs_info.h"

namespace fat {

namespace {

constexpr std::uint32_t kSector = 512;
// Cluster-count ranges of the two types (Microsoft's FAT specification,
// fatgen103; the FAT type follows from the count alone).
constexpr std::uint32_t kMinFat16Clusters = 4085, kMaxFat16Clusters = 65524;
constexpr std::uint32_t kMinFat32Clusters = 65525, kMaxFat32Clusters = 0x0FFFFFF5;
constexpr std::uint32_t kMaxSectorsPerCluster = 128;  // 64 KiB
constexpr std::uint32_t kFat16RootEntries = 512;
constexpr std::uint32_t kFat32ReservedSectors = 32;
constexpr std::uint32_t kFsInfoSector = 1, kBackupBootSector = 6;
constexpr std::uint32_t kRootCluster = 2;
constexpr std::uint8_t kFixedDiskMedia = 0xF8;
constexpr std::uint8_t kFirstFixedDisk = 0x80;  // BIOS drive number of the first hard disk
// The geometry a BIOS with LBA translation reports for any large disk.
constexpr std::uint16_t kSectorsPerTrack = 63, kHeads = 255;
// The boot program of a volume nobody boots from: int 18h, the BIOS's
// "boot failed, try the next device", and a halt loop should it return.
constexpr std::array<std::uint8_t, 4> kNoBootProgram{0xCD, 0x18, 0xEB, 0xFE};
// End-of-chain marks: the FAT's first two entries (media byte, then all
// ones: clean shutdown, no errors seen) and the root directory's cluster.
constexpr std::uint32_t kFat32EndOfChain = 0x0FFFFFFF;
// Writes of zeros go in runs of this many sectors.
constexpr std::uint32_t kZeroRun = 256;

// fatgen103's tables: the sectors per cluster for volumes up to each size
// (in sectors); a size past the last row takes the last value.
struct ClusterRow {
  std::uint32_t upTo;
  std::uint32_t sectorsPerCluster;
};
constexpr ClusterRow kFat16Clusters[] = {{32680, 2}, {262144, 4}, {524288, 8}, {1048576, 16},
                                         {2097152, 32}, {4194304, 64}, {0xFFFFFFFF, 128}};
constexpr ClusterRow kFat32Clusters[] = {{532480, 1}, {16777216, 8}, {33554432, 16}, {67108864, 32},
                                         {0xFFFFFFFF, 64}};

template <std::size_t N>
std::uint32_t TableClusterSize(const ClusterRow (&rows)[N], std::uint32_t sectors) {
  for (const ClusterRow& r : rows)
    if (sectors <= r.upTo) return r.sectorsPerCluster;
  return rows[N - 1].sectorsPerCluster;
}

std::string MiBText(std::uint64_t sectors) { return std::to_string(sectors * kSector / (1024 * 1024)) + " MiB"; }

// The clusters a volume has with a FAT of `fatSectors` (0 when the system
// area leaves no room).
std::uint32_t ClustersWith(const VolumeLayout& l, std::uint32_t fatSectors) {
  const std::uint64_t system = std::uint64_t(l.reservedSectors) + std::uint64_t(l.numFats) * fatSectors + l.rootSectors;
  return system >= l.totalSectors ? 0 : std::uint32_t((l.totalSectors - system) / l.sectorsPerCluster);
}

// The smallest FAT that holds an entry for every cluster it leaves room
// for (a larger FAT leaves fewer clusters, so the test is monotone).
std::uint32_t FatSectorsFor(const VolumeLayout& l) {
  const std::uint32_t entryBytes = std::uint32_t(l.fatBits / 8);
  const auto holds = [&](std::uint32_t fat) {
    return (std::uint64_t(ClustersWith(l, fat)) + 2) * entryBytes <= std::uint64_t(fat) * kSector;
  };
  std::uint32_t lo = 1, hi = std::uint32_t((std::uint64_t(l.totalSectors / l.sectorsPerCluster) + 2) * entryBytes /
                                               kSector + 1);
  while (lo < hi) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    if (holds(mid))
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

// Completes the layout for its sectors per cluster.
void Place(VolumeLayout& l) {
  l.sectorsPerFat = FatSectorsFor(l);
  l.clusterCount = ClustersWith(l, l.sectorsPerFat);
  l.fatStart = l.reservedSectors;
  l.rootStart = l.fatStart + l.numFats * l.sectorsPerFat;
  l.dataStart = l.rootStart + l.rootSectors;
}

// Moves a FAT32 volume's data area to a cluster boundary with more reserved
// sectors, as Microsoft's format and mkfs.fat do: with the partition at
// 1 MiB, clusters then never straddle a flash medium's pages. Left as it
// is where that would take the count below FAT32's.
void AlignData(VolumeLayout& l, std::uint32_t minClusters) {
  const VolumeLayout unaligned = l;
  for (int tries = 0; tries < 4 && l.dataStart % l.sectorsPerCluster != 0; ++tries) {
    l.reservedSectors += l.sectorsPerCluster - l.dataStart % l.sectorsPerCluster;
    Place(l);
  }
  if (l.dataStart % l.sectorsPerCluster != 0 || l.clusterCount < minClusters) l = unaligned;
}

}  // namespace

VolumeLayout PlanVolume(std::uint32_t sectors, int fatBits) {
  if (fatBits != 16 && fatBits != 32) throw FormatError("Only FAT16 and FAT32 volumes are made here.");
  const bool fat32 = fatBits == 32;
  const std::uint32_t minClusters = fat32 ? kMinFat32Clusters : kMinFat16Clusters;
  const std::uint32_t maxClusters = fat32 ? kMaxFat32Clusters : kMaxFat16Clusters;
  VolumeLayout l;
  l.fatBits = fatBits;
  l.media = kFixedDiskMedia;
  l.numFats = 2;
  l.totalSectors = sectors;
  l.reservedSectors = fat32 ? kFat32ReservedSectors : 1;
  l.rootEntries = fat32 ? 0 : kFat16RootEntries;
  l.rootSectors = l.rootEntries * 32 / kSector;
  l.sectorsPerCluster = fat32 ? TableClusterSize(kFat32Clusters, sectors) : TableClusterSize(kFat16Clusters, sectors);
  // Halving the cluster size about doubles the count, so this settles
  // within the seven sizes there are.
  for (int tries = 0; tries < 8; ++tries) {
    Place(l);
    if (l.clusterCount < minClusters && l.sectorsPerCluster > 1) {
      l.sectorsPerCluster /= 2;
    } else if (l.clusterCount > maxClusters && l.sectorsPerCluster < kMaxSectorsPerCluster) {
      l.sectorsPerCluster *= 2;
    } else {
      break;
    }
  }
  if (fat32) AlignData(l, minClusters);
  if (l.clusterCount < minClusters || l.clusterCount > maxClusters)
    throw FormatError(std::string(fat32 ? "FAT32" : "FAT16") + " cannot fill " + std::to_string(sectors) +
                      " sectors (" + MiBText(sectors) + "): it needs " + std::to_string(minClusters) + " to " +
                      std::to_string(maxClusters) + " clusters of up to 64 KiB.");
  if (fat32) {
    l.rootCluster = kRootCluster;
    l.fsInfoSector = kFsInfoSector;
    l.backupBootSector = kBackupBootSector;
  }
  return l;
}

namespace {

std::uint32_t FreshSerial() {
  std::random_device random;
  return std::uint32_t(random()) ^ std::uint32_t(std::time(nullptr));
}

// The boot sector of a planned layout, its DOS 4 extension where the FAT
// type puts it.
std::array<std::uint8_t, kSector> BootSector(const VolumeLayout& l, const FormatOptions& o, const ShortName& label) {
  std::array<std::uint8_t, kSector> sector{};
  const bool fat32 = l.fatBits == 32;
  const std::size_t extension = ExtensionShift(l);
  const std::size_t program = sizeof(RawBootSector) + extension;
  RawBootSector b{};
  // A short jump over the parameter block to the boot program, and a NOP.
  b.jump[0] = 0xEB;
  b.jump[1] = std::uint8_t(program - 2);
  b.jump[2] = 0x90;
  // The OEM name Microsoft's format writes; some systems look at it.
  std::memcpy(b.oemName, "MSWIN4.1", sizeof b.oemName);
  b.bytesPerSector.set(std::uint16_t(kSector));
  b.sectorsPerCluster = std::uint8_t(l.sectorsPerCluster);
  b.reservedSectors.set(std::uint16_t(l.reservedSectors));
  b.numFats = std::uint8_t(l.numFats);
  b.rootEntries.set(std::uint16_t(l.rootEntries));
  // FAT32 always gives the 32-bit count; FAT16 the 16-bit one where it fits.
  const bool small = !fat32 && l.totalSectors < 0x10000;
  b.totalSectors16.set(small ? std::uint16_t(l.totalSectors) : 0);
  b.totalSectors32.set(small ? 0 : l.totalSectors);
  b.media = l.media;
  b.sectorsPerFat.set(fat32 ? 0 : std::uint16_t(l.sectorsPerFat));
  b.sectorsPerTrack.set(kSectorsPerTrack);
  b.heads.set(kHeads);
  b.hiddenSectors.set(o.hiddenSectors);
  std::memcpy(sector.data(), &b, sizeof b);
  if (fat32) {
    RawFat32Bpb f{};
    f.sectorsPerFat.set(l.sectorsPerFat);
    f.rootCluster.set(l.rootCluster);
    f.fsInfoSector.set(std::uint16_t(l.fsInfoSector));
    f.backupBootSector.set(std::uint16_t(l.backupBootSector));
    std::memcpy(sector.data() + kFat32BpbOffset, &f, sizeof f);
  }
  // The DOS 4 fields, read where this type keeps them.
  RawBootSector e;
  std::memcpy(&e, sector.data() + extension, sizeof e);
  e.driveNumber = kFirstFixedDisk;
  e.reserved = 0;
  e.extendedSignature = kExtendedBootSignature;
  e.serialNumber.set(o.serial ? *o.serial : FreshSerial());
  std::memcpy(e.volumeLabel, label.data(), label.size());
  std::memcpy(e.fileSystemType, fat32 ? "FAT32   " : "FAT16   ", sizeof e.fileSystemType);
  std::memcpy(sector.data() + extension, &e, sizeof e);
  std::copy(kNoBootProgram.begin(), kNoBootProgram.end(), sector.begin() + std::ptrdiff_t(program));
  sector[0x1FE] = 0x55;
  sector[0x1FF] = 0xAA;
  return sector;
}

// The first sector of each FAT: the media entry, the all-ones entry, and
// on FAT32 the root directory's one-cluster chain.
std::array<std::uint8_t, kSector> FirstFatSector(const VolumeLayout& l) {
  std::array<std::uint8_t, kSector> sector{};
  if (l.fatBits == 16) {
    const Le16 entries[2] = {{{l.media, 0xFF}}, {{0xFF, 0xFF}}};
    std::memcpy(sector.data(), entries, sizeof entries);
  } else {
    Le32 entries[3];
    entries[0].set(0x0FFFFF00 | l.media);
    entries[1].set(kFat32EndOfChain);
    entries[2].set(kFat32EndOfChain);
    std::memcpy(sector.data(), entries, sizeof entries);
  }
  return sector;
}

class Writer {
 public:
  Writer(BlockDevice& device, bool zeroed) : device_(device), zeroed_(zeroed) {}

  void Sector(std::uint32_t lba, const std::uint8_t* data) {
    if (const std::uint8_t status = device_.Write(lba, 1, data)) Fail(lba, status);
  }
  // Sectors [first, first + count) as zeros, unless the device holds zeros.
  void Zeros(std::uint32_t first, std::uint32_t count) {
    if (zeroed_) return;
    static const std::vector<std::uint8_t> zeros(std::size_t(kZeroRun) * kSector, 0);
    while (count > 0) {
      const std::uint32_t n = std::min(count, kZeroRun);
      if (const std::uint8_t status = device_.Write(first, n, zeros.data())) Fail(first, status);
      first += n;
      count -= n;
    }
  }

 private:
  [[noreturn]] static void Fail(std::uint32_t lba, std::uint8_t status) {
    char code[8];
    std::snprintf(code, sizeof code, "%02Xh", unsigned(status));
    throw FormatError("The new volume could not be written at sector " + std::to_string(lba) + " (BIOS status " +
                      code + ").");
  }

  BlockDevice& device_;
  bool zeroed_;
};

// Everything but the boot sector and its backup: reserved sectors, FSInfo,
// FATs and the empty root directory.
void WriteSystemArea(Writer& w, const VolumeLayout& l) {
  const bool fat32 = l.fatBits == 32;
  w.Zeros(1, l.reservedSectors - 1);
  if (fat32) {
    // The root directory's cluster is in use; the hint points past it.
    const std::array<std::uint8_t, kSector> info = NewFsInfo({l.clusterCount - 1, l.rootCluster + 1});
    w.Sector(l.fsInfoSector, info.data());
    w.Sector(l.backupBootSector + 1, info.data());
  }
  const std::array<std::uint8_t, kSector> fatStart = FirstFatSector(l);
  for (std::uint32_t copy = 0; copy < l.numFats; ++copy) {
    const std::uint32_t first = l.fatStart + copy * l.sectorsPerFat;
    w.Sector(first, fatStart.data());
    w.Zeros(first + 1, l.sectorsPerFat - 1);
  }
  if (fat32)
    w.Zeros(l.ClusterLba(l.rootCluster), l.sectorsPerCluster);
  else
    w.Zeros(l.rootStart, l.rootSectors);
}

}  // namespace

VolumeLayout FormatVolume(BlockDevice& device, const FormatOptions& options) {
  if (const std::string problem = LabelProblem(options.label); !problem.empty()) throw FormatError(problem);
  if (!device.Present()) throw FormatError("There is no disk to make the volume on.");
  if (device.WriteProtected()) throw FormatError("The disk is write-protected.");
  const VolumeLayout l = PlanVolume(device.SectorCount(), options.fatBits);
  const bios::ImageLock::Guard hold = device.Hold(bios::LockMode::kExclusive);
  if (!hold.Held()) throw FormatError("The disk is being used by another program.");
  const bool labelled = !IsBlankLabel(options.label);
  const ShortName label = labelled ? *LabelName(options.label) : kNoLabel;
  const std::array<std::uint8_t, kSector> boot = BootSector(l, options, label);
  // What the driver reads back must be what was planned.
  const std::optional<VolumeLayout> check = ParseBootSector(boot, l.totalSectors);
  if (!check || check->fatBits != l.fatBits || check->clusterCount != l.clusterCount)
    throw FormatError("The planned volume does not read back as " + std::string(l.fatBits == 32 ? "FAT32" : "FAT16") +
                      ".");
  Writer w(device, options.deviceZeroed);
  WriteSystemArea(w, l);
  if (l.backupBootSector) w.Sector(l.backupBootSector, boot.data());
  w.Sector(0, boot.data());
  if (labelled) {
    const std::time_t stamp = options.stamp;
    Volume volume(device, stamp ? Volume::Clock([stamp] { return stamp; }) : Volume::Clock());
    try {
      volume.CreateLabel(options.label);
    } catch (const Error& e) {
      throw FormatError("The volume label could not be written (DOS error " + std::to_string(e.code) + ").");
    }
  }
  return *check;
}

}  // namespace fat
