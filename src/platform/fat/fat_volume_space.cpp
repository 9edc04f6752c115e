// The volume's record of its free space: writing the FAT, and the FAT32
// FSInfo sector that says how much is free and where to look for it.
#include "platform/fat/fat_volume_internal.h"

namespace fat {

void Volume::FlushFat() { mounted_->fat.Flush(); }

void Volume::LoadFsInfo(Mounted& m) {
  if (m.layout.fatBits != 32 || m.layout.fsInfoSector == 0) return;
  std::vector<std::uint8_t> sector(512);
  if (device_.Read(m.layout.fsInfoSector, 1, sector.data()) != 0) return;
  // A sector without the signatures is no FSInfo: the free space is
  // counted when it is asked for, and the sector is never written.
  const std::optional<FsInfoHints> hints = ReadFsInfo(sector, m.layout.clusterCount);
  if (!hints) return;
  m.fat.SeedHints(*hints);
  m.fsInfo = std::move(sector);
  m.fsInfoOnDisk = *hints;
}

void Volume::MarkFsInfoUnknown() {
  Mounted& m = *mounted_;
  if (m.fsInfo.empty() || !m.fsInfoOnDisk.freeCount) return;
  FsInfoHints unknown = m.fsInfoOnDisk;
  unknown.freeCount.reset();
  WriteFsInfo(m.fsInfo, unknown);
  WriteSector(m.layout.fsInfoSector, m.fsInfo.data());
  m.fsInfoOnDisk = unknown;
}

void Volume::SettleFsInfo() {
  Mounted& m = *mounted_;
  if (m.fsInfo.empty()) return;
  const FsInfoHints now{m.fat.KnownFree(), m.fat.NextFreeHint()};
  if (now == m.fsInfoOnDisk) return;
  WriteFsInfo(m.fsInfo, now);
  WriteSector(m.layout.fsInfoSector, m.fsInfo.data());
  m.fsInfoOnDisk = now;
}

}  // namespace fat
