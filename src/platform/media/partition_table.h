#pragma once
#include <cstdint>
#include <string>

#include "platform/media/disk_layout.h"

namespace media {

// Reads the partition table of the disk in bytes [0, diskBytes) of `fd` (an
// open image file or block device; diskBytes whole sectors, at least one)
// with libblkid, checks it (see layout_checks.h) and probes each
// partition's content. A disk without a table whose sector 0 starts a file
// system is one partition numbered 0 over the whole disk (fat when that is
// a FAT boot sector).
//
// Throws MediaError, naming the image as `name`, for a disk nothing can be
// read from: a blank one, a CD-ROM image, a GPT whose headers are both
// damaged, a table of another kind than MBR or GPT, and bytes that hold
// neither a table nor a known file system.
DiskLayout ReadLayout(int fd, std::uint64_t diskBytes, const std::string& name);

}  // namespace media
