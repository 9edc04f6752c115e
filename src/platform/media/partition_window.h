#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/media/disk_image.h"

namespace media {

// The sectors of one partition of a disk image: a byte window [Start(),
// Start() + Bytes()) of the image, addressed in 512-byte sectors from 0.
// No transfer reaches a byte outside the window: a transfer that does not
// fit in it fails whole with kSectorNotFound.
//
// The window follows the disk's partition table: when the disk changes
// (MediaId), the partition is looked up again by its number; while the
// table has no such partition (or only an extended container by that
// number), the window is not Present and transfers fail with kTimeout;
// Present then looks at the disk again (DiskImage::Poll).
// A damaged partition (see Partition::damage) is write-protected.
//
// Transfers return BIOS statuses as DiskImage's do.
class PartitionWindow {
 public:
  // `disk` is not null; `number` as in Partition::number (0: a disk without
  // a table).
  PartitionWindow(std::shared_ptr<DiskImage> disk, int number);

  int Number() const { return number_; }
  DiskImage& Disk() const { return *disk_; }
  bool Present();
  bool WriteProtected();
  // What is wrong with the partition (Partition::damage), the reason it is
  // write-protected; empty for a sound one.
  std::string Damage();
  std::uint64_t Start();
  std::uint64_t Bytes();
  // Whole sectors in the window, at most 2^32 - 1 (the rest of a larger
  // partition cannot be addressed).
  std::uint32_t SectorCount();

  std::uint8_t Read(std::uint32_t lba, std::uint32_t count, std::uint8_t* out);
  std::uint8_t Write(std::uint32_t lba, std::uint32_t count, const std::uint8_t* in);
  // The disk's change counter (see DiskImage::Poll), after which the window
  // follows a changed table.
  std::uint64_t Poll();
  std::uint64_t MediaId() const { return disk_->MediaId(); }

 private:
  // Looks the partition up again when the disk changed since the last look.
  void Follow();
  // The image offset of sectors [lba, lba + count), or false when they do
  // not all lie in the window.
  bool Place(std::uint32_t lba, std::uint32_t count, std::uint64_t& offset);

  std::shared_ptr<DiskImage> disk_;
  int number_;
  std::uint64_t seenMediaId_ = 0;
  bool present_ = false;
  std::string damage_;
  std::uint64_t start_ = 0;
  std::uint64_t bytes_ = 0;
};

}  // namespace media
