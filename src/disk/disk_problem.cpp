// DiskProblem and ImageDriveProblem: why DOS cannot use the disk in a
// drive, for error messages.
#include <string>

#include "disk/disk.h"
#include "platform/bios/int13.h"
#include "platform/dos/dos_system.h"
#include "platform/fat/boot_sector.h"

// The checks run from the outside in, and the first that fails names the reason: the drive, its
// file system, the disk, the first sector, the boot sector. An empty result means the file system
// is ready, and the last text covers a disk that passes every check yet is not.
std::string DiskProblem(std::uint8_t drive) {
  dos::Drive* d = dos::System().Drives().Find(drive);
  if (!d || d->FloppyUnit() < 0) return "no such floppy drive";
  if (d->Fs().Ready()) return {};
  bios::FloppyUnit& unit = bios::Unit(d->FloppyUnit());
  if (!unit.HasDisk()) return "no disk in the drive";
  std::uint8_t sector[bios::kSectorSize];
  if (!TDisk::ReadSectors(drive, 0, 0, 1, 1, sector)) return "the first sector cannot be read in this drive";
  std::string reason;
  if (!fat::CheckBootSector(sector, unit.ImageSectors(), &reason)) return reason;
  return "the file system cannot be read";
}

std::string ImageDriveProblem(std::uint8_t drive) {
  dos::Drive* d = dos::System().Drives().Find(drive);
  const bool discImage = d && d->Kind() == dos::DriveKind::CDROM && d->Config().hostRoot.empty();
  if (!d || !(d->Config().IsDiskImage() || discImage) || d->Fs().Ready()) return {};
  // The listing is thrown away: it is made for the exception it may raise, whose text is the
  // reason.
  try {
    d->Fs().List({});
  } catch (const dos::EInOutError& e) {
    return e.what();
  }
  return {};
}
