#pragma once
#include <memory>
#include <string>

#include "platform/dos/file_system.h"
#include "platform/fat/block_device.h"

namespace dos {

// Sets up BIOS floppy unit `unit` (0 for A:, 1 for B:) with its BIOS drive
// type (1 360 KB, 2 1.2 MB, 3 720 KB, 4 1.44 MB, 6 2.88 MB) and the image
// file inserted in it (empty: no disk).
void ConfigureFloppyUnit(int unit, int biosDriveType, const std::string& imagePath);

// The file system of the floppy drive backed by BIOS unit `unit`: the FAT
// volume on the disk image inserted there, seen afresh after every media
// change or raw sector write.
std::unique_ptr<FileSystem> MakeFloppyFileSystem(int unit);

// The file system of drive `letter` on a FAT volume's device of any kind (a
// partition of a hard-disk image), seen afresh after every change the
// device reports.
std::unique_ptr<FileSystem> MakeFatFileSystem(std::unique_ptr<fat::BlockDevice> device, char letter);

}  // namespace dos
