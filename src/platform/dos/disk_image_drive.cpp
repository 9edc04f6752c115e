#include "platform/dos/disk_image_drive.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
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

// The FAT partition a drive of a disk line serves: its own partition, or,
// for the line's drive that had none when the table was read, the first
// the image now gives a letter. Null with the reason when there is none.
std::shared_ptr<FatDriveVolume> OpenPartitionVolume(const DriveConfig& config, std::string& reason) {
  try {
    std::shared_ptr<media::DiskImage> disk = SharedDiskImage(config.image);
    int number = config.partition;
    if (number < 0) {
      const std::vector<media::LetterSlot> slots = media::DosLetterOrder({&disk->Layout(), 1});
      if (!slots.empty()) number = disk->Layout().partitions[slots.front().index].number;
    }
    if (number < 0) {
      reason = config.image + " holds no FAT partition.";
      return nullptr;
    }
    auto device = std::make_unique<fat::PartitionDevice>(media::PartitionWindow(disk, number));
    return std::make_shared<FatDriveVolume>(std::move(device), config.letter);
  } catch (const media::MediaError& e) {
    reason = e.what();
    return nullptr;
  }
}

// What the file system says of a path, and for a block device which file
// systems are mounted (a device refused as mounted is the same node once
// unmounted): while this stays the same, opening the path again would
// fail again.
struct PathLook {
  bool named = false;
  struct stat st {};
  std::string mounts;
  bool operator==(const PathLook& o) const {
    return named == o.named && st.st_mode == o.st.st_mode && st.st_size == o.st.st_size &&
           st.st_ino == o.st.st_ino && st.st_dev == o.st.st_dev && st.st_rdev == o.st.st_rdev &&
           st.st_mtim.tv_sec == o.st.st_mtim.tv_sec && st.st_mtim.tv_nsec == o.st.st_mtim.tv_nsec &&
           st.st_ctim.tv_sec == o.st.st_ctim.tv_sec && st.st_ctim.tv_nsec == o.st.st_ctim.tv_nsec &&
           mounts == o.mounts;
  }
};

PathLook LookAt(const std::string& path) {
  PathLook look;
  look.named = ::stat(path.c_str(), &look.st) == 0;
  if (look.named && S_ISBLK(look.st.st_mode)) {
    std::ifstream in("/proc/self/mountinfo");
    look.mounts.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return look;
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
  if (std::shared_ptr<FatDriveVolume> volume = OpenPartitionVolume(config, reason))
    return MakeFatVolumeFileSystem(std::move(volume), config.letter);
  // An image that cannot be used now may be there later (copied in,
  // converted, its device unmounted): the drive looks again, but only once
  // the path looks different from when it last failed.
  auto look = std::make_shared<PathLook>(LookAt(config.image));
  FatVolumeFinder find = [config, look](std::string& notReady) -> std::shared_ptr<FatDriveVolume> {
    PathLook now = LookAt(config.image);
    if (now == *look) return nullptr;
    *look = std::move(now);
    std::string why;
    std::shared_ptr<FatDriveVolume> volume = OpenPartitionVolume(config, why);
    if (!volume) notReady = DiskImageProblem(config.letter, why);
    return volume;
  };
  return MakePendingFatVolumeFileSystem(std::move(find), config.letter, DiskImageProblem(config.letter, reason));
}

}  // namespace dos
