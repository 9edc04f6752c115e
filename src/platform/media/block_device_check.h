#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace media {

// A block device opened for the disk reader and held exclusively (O_EXCL:
// while it is open, the kernel mounts none of it and no other program
// holds it exclusively).
struct OpenedDevice {
  int fd = -1;
  bool readOnly = false;    // opened read-only (no write permission, or the device is read-only)
  std::uint64_t bytes = 0;  // the device's size (BLKGETSIZE64), whole sectors
};

// Opens the block device at `path`, which the user named, and no other:
// read-write, else read-only. Refuses, with a MediaError saying so, a
// device that is mounted (it or one of its partitions named in
// /proc/self/mountinfo, or /proc/mounts, by major:minor or by path), one
// the kernel or another program holds (O_EXCL fails with EBUSY), one
// without a medium, and one whose logical sectors are not 512 bytes.
OpenedDevice OpenBlockDevice(const std::string& path);

// Where the block device `device` or one of its partitions is mounted
// according to `mountinfo` (the text of /proc/self/mountinfo): the first
// such mount point, empty when none is. `sameDisk(mounted, device)` says
// whether a mounted device number is the device or one of its partitions.
std::string MountPointOf(std::string_view mountinfo, dev_t device, bool (*sameDisk)(dev_t mounted, dev_t device));

// Whether `mounted` is `device` or one of its partitions (by sysfs).
bool IsDeviceOrPartitionOf(dev_t mounted, dev_t device);

}  // namespace media
