/*
 * Gives the disk code a guard on the image behind a floppy unit, and the error box and its text
 * for when the guard could not be had.
 */
#include "disk/disk_hold.h"

#include "disk/disk_questions.h"
#include "platform/bios/int13.h"
#include "platform/fat/fat_error.h"

bios::ImageLock::Guard HoldDiskImage(std::uint8_t drive, bios::LockMode mode) {
  if (drive >= bios::kUnitCount) return {};
  return bios::Unit(drive).Hold(mode);
}

bios::ImageLock::Guard HoldDiskImageOrTell(std::uint8_t drive, bios::LockMode mode) {
  bios::ImageLock::Guard hold = HoldDiskImage(drive, mode);
  if (!hold.Held()) DiskMessage(DiskInUseText(drive), vcl::mtError, vcl::mbOK);
  return hold;
}

std::string DiskInUseText(std::uint8_t drive) {
  // The range check comes first because the text may be asked for a drive number no unit answers
  // to; the path then stays empty.
  const std::string image = drive < bios::kUnitCount ? bios::Unit(drive).ImagePath() : std::string();
  return fat::ImageInUseText(image, std::string(1, char('A' + drive)) + ":");
}
