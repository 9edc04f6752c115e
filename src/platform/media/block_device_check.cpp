/*
 * Opens a block device for exclusive use once neither it nor one of its partitions is found
 * mounted. OpenBlockDevice takes the path's device number from stat, looks it up in the kernel's
 * mount table, then opens the path and checks that the descriptor is still that device. The table
 * lookups yield a mount point or an empty string, and a mount point ends in a refusal. Refusals
 * leave as MediaError, so a returned OpenedDevice holds an open descriptor for the caller to
 * close.
 */
#include "platform/media/block_device_check.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/media/disk_layout.h"
#include "platform/media/media_error.h"

namespace media {

namespace {

// A file that cannot be opened gives an empty string, which OpenBlockDevice takes as the sign to
// use /proc/mounts.
std::string ReadText(const char* path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Mount tables escape blanks and backslashes in paths as \040 and the like.
std::string Unescaped(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // The bound keeps all three digits inside the field; "\040" becomes octal 40, a blank, and any
    // other backslash is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string_view digits = field.substr(i + 1, 3);
      if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string_view::npos) {
        out += char(std::stoi(std::string(digits), nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

// The views point into the text behind line, so they must not outlive it. Runs of blanks count as
// one separator.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t start = line.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    std::size_t end = line.find(' ', start);
    if (end == std::string_view::npos) end = line.size();
    fields.push_back(line.substr(start, end - start));
    at = end;
  }
  return fields;
}

// The device number a mount's source path names, when it is a block device.
bool SourceDevice(std::string_view source, dev_t& out) {
  struct stat st {};
  const std::string path = Unescaped(source);
  // Sources such as "proc" or "tmpfs" are no absolute paths and stop here; stat follows symbolic
  // links, so an alias gives the real device's number.
  if (path.empty() || path[0] != '/' || ::stat(path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return false;
  out = st.st_rdev;
  return true;
}

// A /proc/mounts line: source, mount point, type, options...
std::string MountPointInMounts(std::string_view mounts, dev_t device) {
  std::istringstream in{std::string(mounts)};
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string_view> f = Fields(line);
    dev_t source = 0;
    if (f.size() >= 2 && SourceDevice(f[0], source) && IsDeviceOrPartitionOf(source, device))
      return Unescaped(f[1]);
  }
  return {};
}

[[noreturn]] void Refuse(const std::string& path, const std::string& why) { throw MediaError(path + " " + why); }

}  // namespace

bool IsDeviceOrPartitionOf(dev_t mounted, dev_t device) {
  if (mounted == device) return true;
  // /sys/dev/block/M:m of a partition is a directory inside its disk's
  // directory, whose "dev" names the disk.
  const std::string part = "/sys/dev/block/" + std::to_string(major(mounted)) + ":" + std::to_string(minor(mounted));
  if (::access((part + "/partition").c_str(), F_OK) != 0) return false;
  // The sysfs entry is a symbolic link, followed before "..", so for partition 8:1 this reads the
  // number of its disk, 8:0.
  const std::string parent = ReadText((part + "/../dev").c_str());
  unsigned maj = 0, min = 0;
  return std::sscanf(parent.c_str(), "%u:%u", &maj, &min) == 2 && makedev(maj, min) == device;
}

std::string MountPointOf(std::string_view mountinfo, dev_t device, bool (*sameDisk)(dev_t, dev_t)) {
  std::istringstream in{std::string(mountinfo)};
  for (std::string line; std::getline(in, line);) {
    // id parent major:minor root mount-point options [optional...] - type source super-options
    const std::vector<std::string_view> f = Fields(line);
    if (f.size() < 5) continue;
    unsigned maj = 0, min = 0;
    const std::string numbers(f[2]);
    if (std::sscanf(numbers.c_str(), "%u:%u", &maj, &min) == 2 && sameDisk(makedev(maj, min), device))
      return Unescaped(f[4]);
    // The number of optional fields varies, so the source is counted from the dash: with none, the
    // dash is f[6] and the source f[8].
    std::size_t dash = 5;
    while (dash < f.size() && f[dash] != "-") ++dash;
    // Some file systems, btrfs among them, show an anonymous device number in f[2], so the source
    // path is tried too.
    dev_t source = 0;
    if (dash + 2 < f.size() && SourceDevice(f[dash + 2], source) && sameDisk(source, device)) return Unescaped(f[4]);
  }
  return {};
}

OpenedDevice OpenBlockDevice(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) Refuse(path, "is not a block device.");
  const std::string mountinfo = ReadText("/proc/self/mountinfo");
  const std::string where = !mountinfo.empty() ? MountPointOf(mountinfo, st.st_rdev, IsDeviceOrPartitionOf)
                                               : MountPointInMounts(ReadText("/proc/mounts"), st.st_rdev);
  if (!where.empty())
    Refuse(path, "is mounted on " + where + "; unmount it before opening it as a disk.");

  OpenedDevice dev;
  // On a block device O_EXCL works without O_CREAT and fails with EBUSY while the device is held,
  // which also catches a mount made since the check above.
  dev.fd = ::open(path.c_str(), O_RDWR | O_EXCL | O_CLOEXEC | O_NOCTTY);
  if (dev.fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    dev.fd = ::open(path.c_str(), O_RDONLY | O_EXCL | O_CLOEXEC | O_NOCTTY);
    dev.readOnly = true;
  }
  if (dev.fd < 0) {
    const int err = errno;
    if (err == EBUSY)
      Refuse(path, "is in use: the system (a mount, swap, RAID or device mapper) or another program holds it.");
    if (err == ENOMEDIUM) Refuse(path, "has no medium in it.");
    Refuse(path, std::string("cannot be opened: ") + std::strerror(err) + ".");
  }
  struct stat opened {};
  int roFlag = 0, sectorSize = 0;
  std::uint64_t bytes = 0;
  // The path may have come to name another device since the stat, so the descriptor's own number
  // is compared.
  const bool same = ::fstat(dev.fd, &opened) == 0 && S_ISBLK(opened.st_mode) && opened.st_rdev == st.st_rdev;
  const bool sized = ::ioctl(dev.fd, BLKGETSIZE64, &bytes) == 0 && ::ioctl(dev.fd, BLKSSZGET, &sectorSize) == 0;
  // OpenedDevice has no destructor, so the descriptor is closed before Refuse throws.
  if (!same || !sized || sectorSize != int(kSectorBytes) || bytes < kSectorBytes) {
    ::close(dev.fd);
    if (!same) Refuse(path, "changed while it was being opened.");
    if (!sized) Refuse(path, "does not report its size.");
    if (bytes < kSectorBytes) Refuse(path, "has no medium in it.");
    Refuse(path, "has " + std::to_string(sectorSize) + "-byte sectors; only disks of 512-byte sectors are read.");
  }
  if (::ioctl(dev.fd, BLKROGET, &roFlag) == 0 && roFlag) dev.readOnly = true;
  // Rounds down to whole sectors: 1000000 bytes become 1953 * 512 = 999936.
  dev.bytes = bytes / kSectorBytes * kSectorBytes;
  return dev;
}

}  // namespace media
