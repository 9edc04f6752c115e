#include "platform/dos/disk_image_drive.h"

#include <map>
#include <mutex>

#include "platform/dos/dos_error.h"
#include "platform/dos/fat_volume_drive.h"
#include "platform/fat/partition_device.h"
#include "platform/media/letter_order.h"
#include "platform/media/media_error.h"

namespace dos {

namespace {

// The disk images open in the process, by the path they were opened by.
// A block device can be opened exclusively once only, and one image's
// lock serves all its drives' threads best when they share its file, so
// every drive of a path (and the file server's copy of it) shares one.
class OpenDisks {
 public:
  std::shared_ptr<media::DiskImage> Get(const std::string& path) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (std::shared_ptr<media::DiskImage> open = open_[path].lock()) return open;
    std::shared_ptr<media::DiskImage> disk = media::DiskImage::Open(path);
    open_[path] = disk;
    return disk;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::weak_ptr<media::DiskImage>> open_;
};

OpenDisks& Disks() {
  static OpenDisks disks;
  return disks;
}

DriveConfig DriveOfLine(const DriveConfig& line, char letter, int partition) {
  DriveConfig c = line;
  c.letter = letter;
  c.kind = DriveKind::Fixed;
  c.hostRoot.clear();
  c.diskLine = line.letter;
  c.partition = partition;
  return c;
}

}  // namespace

std::shared_ptr<media::DiskImage> SharedDiskImage(const std::string& path) { return Disks().Get(path); }

std::string DiskImageProblem(char letter, const std::string& reason) {
  return "Drive " + std::string(1, letter) + ": cannot be used: " + reason;
}

DiskImageLine DiskImageDrives(const DriveConfig& line, const std::function<bool(char)>& taken) {
  DiskImageLine out;
  try {
    out.disk = SharedDiskImage(line.image);
  } catch (const media::MediaError&) {
    out.drives.push_back(DriveOfLine(line, line.letter, -1));
    return out;
  }
  const media::DiskLayout& layout = out.disk->Layout();
  char next = line.letter;
  for (const media::LetterSlot& slot : media::DosLetterOrder({&layout, 1})) {
    while (next != line.letter && next <= 'Z' && taken(next)) ++next;
    if (next > 'Z') break;
    out.drives.push_back(DriveOfLine(line, next, layout.partitions[slot.index].number));
    ++next;
  }
  if (out.drives.empty()) out.drives.push_back(DriveOfLine(line, line.letter, -1));
  return out;
}

std::unique_ptr<FileSystem> MakeDiskImageFileSystem(const DriveConfig& config) {
  std::string reason;
  try {
    std::shared_ptr<media::DiskImage> disk = SharedDiskImage(config.image);
    if (config.partition >= 0) {
      auto device = std::make_unique<fat::PartitionDevice>(media::PartitionWindow(disk, config.partition));
      return MakeFatVolumeFileSystem(std::make_shared<FatDriveVolume>(std::move(device), config.letter),
                                     config.letter);
    }
    reason = config.image + " holds no FAT partition.";
  } catch (const media::MediaError& e) {
    reason = e.what();
  }
  return MakeFatVolumeFileSystem(nullptr, config.letter, DiskImageProblem(config.letter, reason));
}

}  // namespace dos
