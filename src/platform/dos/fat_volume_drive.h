#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/dos/file_system.h"
#include "platform/fat/block_device.h"
#include "platform/fat/fat_volume.h"

namespace dos {

// The block device and FAT volume behind one drive letter, shared by the
// drive's file system and its open files, so that a file may outlive the
// file system object.
struct FatDriveVolume {
  FatDriveVolume(std::unique_ptr<fat::BlockDevice> blockDevice, char letter);
  std::unique_ptr<fat::BlockDevice> device;  // never null
  fat::Volume volume;                        // on *device
  char drive;
};

// The file system of a FAT drive (a floppy unit's disk, a hard-disk
// image's partition): the volume on what its device holds now, seen
// afresh after every change the device reports. FAT names, 8.3 aliases
// and long names; the volume's errors as DOS errors naming the drive.
// Without a volume the drive is not ready: every access raises deNotReady,
// with `notReady` as its message where one is given.
std::unique_ptr<FileSystem> MakeFatVolumeFileSystem(std::shared_ptr<FatDriveVolume> volume, char letter,
                                                    std::string notReady = {});

// Tries to find the volume a drive lacks: the volume, or null when there
// is none yet (then `notReady` is left as it is or set to the new reason).
// It decides itself how often it really looks (see MakeDiskImageFileSystem).
using FatVolumeFinder = std::function<std::shared_ptr<FatDriveVolume>(std::string& notReady)>;

// A drive without a volume yet that asks `find` for one at each access
// (Ready, every operation, ChangeStamp) until it gets one, and from then on
// is the drive of that volume.
std::unique_ptr<FileSystem> MakePendingFatVolumeFileSystem(FatVolumeFinder find, char letter, std::string notReady);

}  // namespace dos
