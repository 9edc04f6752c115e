#pragma once
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/file_system.h"

namespace dos {

enum class DriveKind { Floppy, Fixed, Removable, CDROM, Network };

// One line of the drive table: a letter and what stands behind it.
struct DriveConfig {
  char letter = 'C';
  DriveKind kind = DriveKind::Fixed;
  std::string hostRoot;       // host directory (not for floppies and disc images)
  int biosDriveType = 4;      // floppies: 1 360 KB, 2 1.2 MB, 3 720 KB, 4 1.44 MB, 6 2.88 MB
  std::string image;          // floppies: the inserted image file, empty for none; CD-ROMs: the disc
                              // image; disk image drives: the hard-disk image or block device
  bool discovered = false;    // found among the mounts at start, not from the table file
  // Disk image drives (those of one "X: disk IMAGE" line, kind Fixed): the
  // line's letter X (0 for every other drive), and the number of the
  // partition the drive serves (as sfdisk counts; 0 for a disk without a
  // table; -1 when the image cannot be read or holds no FAT partition).
  char diskLine = 0;
  int partition = -1;
  bool IsDiskImage() const { return diskLine != 0; }
};

class Drive {
 public:
  Drive(DriveConfig config, std::unique_ptr<FileSystem> fs);
  char Letter() const { return config_.letter; }
  int Number() const { return config_.letter - 'A'; }  // 0 for A:
  DriveKind Kind() const { return config_.kind; }
  const DriveConfig& Config() const { return config_; }
  FileSystem& Fs() { return *fs_; }
  int FloppyUnit() const { return config_.kind == DriveKind::Floppy ? Number() : -1; }

 private:
  DriveConfig config_;
  std::unique_ptr<FileSystem> fs_;
};

// The drives A: to Z: the program knows, built from the table file
// drives.conf and the mounts found at start.
class DriveTable {
 public:
  DriveTable() = default;
  DriveTable(DriveTable&&) = default;
  DriveTable& operator=(DriveTable&&) = default;

  // Adds a drive (replacing one of the same letter) and creates its file
  // system. A disk line's drive is one partition's: see AddDiskLine.
  void Add(const DriveConfig& config);
  // Adds the drives of an "X: disk IMAGE" line (diskLine 0 or its letter):
  // X: and the next letters after it that no other drive has (see
  // DiskImageDrives) and that `reserved` (other table lines' letters) does
  // not hold. Drives of an earlier line of that letter are removed first,
  // so a new image replaces the old one's partitions.
  void AddDiskLine(const DriveConfig& line, const std::set<char>& reserved = {});
  // Removes a drive; nothing when there is none.
  void Remove(char letter);
  // Adds a drive with a file system of the caller's (tests stand one in).
  void Add(const DriveConfig& config, std::unique_ptr<FileSystem> fs);
  Drive* Find(int number);  // 0 for A:; nullptr when there is no such drive
  Drive* FindLetter(char letter);
  const std::vector<std::unique_ptr<Drive>>& Drives() const { return drives_; }

  // The drive whose host root holds hostPath most closely (component-wise).
  Drive* DriveForHostPath(const std::string& hostPath, RelPath& inside);

  // The table file's text form and its reader. Lines: "A: floppy 4 [IMAGE]",
  // "C: fixed /", "D: cdrom /media/cd", "E: cdrom /srv/disc.iso" (a regular
  // file, or a missing *.iso, is a disc image), "F: disk /srv/hd.img" (a
  // hard-disk image or block device: one line for all its drives, read as
  // one config with diskLine F), "N: network /mnt/share"; "#" starts a
  // comment. Unreadable lines are skipped.
  static std::vector<DriveConfig> ParseTable(const std::string& text);
  static std::string FormatTable(const std::vector<DriveConfig>& configs);
  static std::vector<DriveConfig> DefaultConfigs();

  // Drives for the mounts listed in a /proc/self/mounts text: CD-ROMs
  // (iso9660, udf), network file systems, and removable media (mounted
  // under /media or /run/media, or on a removable block device). isRemovable
  // answers for a device path; null means "look in /sys/block".
  static std::vector<DriveConfig> DiscoverMounts(const std::string& mountsText,
                                                 bool (*isRemovable)(const std::string& device) = nullptr);

  // The program's table: reads configDir/drives.conf (writing the defaults
  // there first when it is missing), then gives the next free letters from
  // D: to the mounts in /proc/self/mounts that no table line covers.
  static DriveTable Load(const std::string& configDir);
  // Writes the table lines of the drives that are not discovered mounts.
  void Save(const std::string& configDir) const;

 private:
  std::vector<std::unique_ptr<Drive>> drives_;  // ordered by letter
};

// Windows' GetDriveType for a drive number (0 for A:): 0 no such drive,
// 2 removable, 3 fixed, 4 remote. CD-ROM drives report 4, as MSCDEX drives do.
int GetDriveTypeOf(const DriveTable& table, int number);

}  // namespace dos
