#pragma once
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/fat/block_device.h"
#include "platform/fat/fat_error.h"

namespace hvtool {

// What an image verb is given: IMAGE, or IMAGE@N for partition N of a
// hard-disk image, numbered as sfdisk numbers them (MBR primaries 1-4,
// logical partitions from 5 on, GPT entries from 1). A path that names an
// existing file as it stands is that file, '@' and all, so no file is out
// of reach.
struct ImageArgument {
  std::string path;
  int partition = -1;  // -1: none given
};
ImageArgument ParseImageArgument(const std::string& arg);

// Whether the argument names a partition of an existing image (for the
// verbs that take floppy images only, which would otherwise take it for
// the name of a new image file).
bool NamesPartition(const std::string& arg);

// Why an image argument names no FAT volume; what() is a sentence for the user.
class ImageArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether the argument goes into floppy unit A: (an image of a floppy
// size, no partition named) rather than being opened as a disk.
bool IsFloppyArgument(const ImageArgument& image);

// The FAT volume an argument names, opened as a disk (media::DiskImage)
// and held through its image lock: partition N, or without @N the volume
// that fills the image (a "superfloppy") or the image's only FAT partition.
// Throws ImageArgumentError (or media::MediaError for an image that is no
// readable disk) naming what is wrong: no partition N (the partitions
// there are listed), a partition that is not FAT or is the extended
// container, several FAT partitions and no @N, none at all. A damaged
// partition is opened write-protected, and stderr says why. An image in
// which no partition is found at all (a damaged volume, whose boot
// signature reads as an empty table) is the FAT driver's to read whole
// (fat::ImageFileDevice), so that its message says what is wrong.
std::unique_ptr<fat::BlockDevice> OpenDiskVolume(const ImageArgument& image);

// The message for a failure of the FAT driver on the volume messages call
// `drive` ("A:", "disk.img@2:").
std::string VolumeErrorText(const fat::Error& e, const std::string& drive);

// What messages call the volume of an argument: the image file's name, and
// @N when a partition was named, then a colon ("disk.img@2:").
std::string VolumeName(const ImageArgument& image);

}  // namespace hvtool
