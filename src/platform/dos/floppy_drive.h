#pragma once
#include <functional>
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

// A device put in front of a floppy volume's unit, watching (or changing)
// every transfer: test builds count the volume's writes with it. Given the
// unit's device, it returns the one the volume uses, which owns it.
// Applies to the floppy file systems made after it is set.
using FloppyDeviceWatcher =
    std::function<std::unique_ptr<fat::BlockDevice>(std::unique_ptr<fat::BlockDevice> unitDevice)>;
void SetFloppyDeviceWatcher(FloppyDeviceWatcher watcher);

}  // namespace dos
