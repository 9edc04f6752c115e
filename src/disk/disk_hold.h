#pragma once
// Holds on the disk image in a floppy drive for the disk utilities'
// operations over many tracks (a format, a copy pass, a new label), so no
// other program writes the image in the middle of one.
#include <cstdint>
#include <string>

#include "platform/bios/image_lock.h"

// Holds the image in floppy drive `drive` (0 A:, 1 B:) for one operation
// (see bios::ImageLock); a drive without a BIOS unit holds nothing.
[[nodiscard]] bios::ImageLock::Guard HoldDiskImage(std::uint8_t drive, bios::LockMode mode);
// The same, and when another program is using the image the user is told
// so (DiskInUseText in an error box).
[[nodiscard]] bios::ImageLock::Guard HoldDiskImageOrTell(std::uint8_t drive, bios::LockMode mode);

// What the user is told when the image in the drive is in use by another
// program: the image and the drive named.
std::string DiskInUseText(std::uint8_t drive);
