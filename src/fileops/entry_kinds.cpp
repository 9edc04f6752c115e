/*
 * Turns a drive number or path into the kind of drive.
 */
#include "fileops/entry_kinds.h"

#include "platform/dos/dos_path.h"
#include "platform/dos/dos_system.h"

TDriveKind DriveKindOf(int Drive) {
  const dos::DosSystem& sys = dos::System();
  // Asked first, because the switch below has no case for a CD-ROM.
  if (sys.IsCDROM(Drive)) return dkCDROM;
  // Windows' GetDriveType: 2 removable, 3 fixed, 4 remote.
  switch (sys.DriveType(Drive)) {
    case 2: return dkRemovable;
    case 4: return dkNetwork;
    default: return dkFixed;
  }
}

TDriveKind DriveKindOfPath(const std::string& Path) { return DriveKindOf(dos::DriveIndexOf(Path)); }
