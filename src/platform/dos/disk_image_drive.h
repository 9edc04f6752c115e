#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/drive_table.h"
#include "platform/dos/file_system.h"
#include "platform/media/disk_image.h"

namespace dos {

// The drives one "X: disk IMAGE" table line stands for, with the disk
// they lie on (kept open while they are added, so that it is opened once).
struct DiskImageLine {
  std::shared_ptr<media::DiskImage> disk;  // null when the image cannot be read
  std::vector<DriveConfig> drives;
};

// The drives of a disk line: the FAT partitions of the image (a disk
// without a table: the image itself) in the order DOS gives them letters
// (media::DosLetterOrder), the first on the line's letter, the others on
// the next letters after it that `taken` refuses not. Letters run out at
// Z:; the partitions beyond have no drive. An image that cannot be read,
// or that holds no FAT partition, gives the line's letter alone: a drive
// that is not ready and says why until its image can be used (see
// MakeDiskImageFileSystem).
DiskImageLine DiskImageDrives(const DriveConfig& line, const std::function<bool(char)>& taken);

// The file system of one drive of a disk line: the FAT volume of its
// partition, through the disk image open for its path (one per path in
// the process, shared by every drive and thread that uses it, so that a
// block device, held exclusively, serves them all). A drive whose image
// cannot be used raises deNotReady with the reason; at each use (Ready, an
// operation, ChangeStamp) it opens the image again once the path looks
// different (another file there, its size or times changed, for a device
// the mount table changed), so a loop of uses costs a stat each. A line's
// drive that had no partition then serves the image's first FAT partition
// in letter order; the line's other letters come with the next table read.
std::unique_ptr<FileSystem> MakeDiskImageFileSystem(const DriveConfig& config);

// The disk image open for a path, opened now when none is; throws
// media::MediaError when it cannot be.
std::shared_ptr<media::DiskImage> SharedDiskImage(const std::string& path);

// What a drive of a disk line says when it cannot be used.
std::string DiskImageProblem(char letter, const std::string& reason);

}  // namespace dos
