#include "platform/dos/floppy_drive.h"

#include "platform/bios/int13.h"
#include "platform/dos/fat_volume_drive.h"

namespace dos {

namespace {

bios::FloppyUnit* UnitOrNull(int unit) { return unit >= 0 && unit < bios::kUnitCount ? &bios::Unit(unit) : nullptr; }

FloppyDeviceWatcher& Watcher() {
  static FloppyDeviceWatcher watcher;
  return watcher;
}

// The unit's device, behind the watcher's when one is set.
std::unique_ptr<fat::BlockDevice> VolumeDevice(bios::FloppyUnit& unit) {
  auto device = std::make_unique<fat::UnitDevice>(unit);
  return Watcher() ? Watcher()(std::move(device)) : std::move(device);
}

}  // namespace

void ConfigureFloppyUnit(int unit, int biosDriveType, const std::string& imagePath) {
  bios::FloppyUnit* u = UnitOrNull(unit);
  if (!u) return;
  u->SetDriveType(biosDriveType);
  if (imagePath.empty())
    u->Eject();
  else
    u->Insert(imagePath);
}

void SetFloppyDeviceWatcher(FloppyDeviceWatcher watcher) { Watcher() = std::move(watcher); }

std::unique_ptr<FileSystem> MakeFloppyFileSystem(int unit) {
  // A drive letter without a BIOS unit behind it is never ready.
  bios::FloppyUnit* u = UnitOrNull(unit);
  const char letter = char('A' + unit);
  return MakeFatVolumeFileSystem(u ? std::make_shared<FatDriveVolume>(VolumeDevice(*u), letter)
                                   : nullptr,
                                 letter);
}

}  // namespace dos
