#include "disk/disk_slots.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/bios/int13.h"
#include "platform/dos/dos_system.h"
#include "platform/dos/host_file.h"
#include "platform/fat/boot_sector.h"

namespace {

dos::Drive* FloppyDrive(int drive) {
  dos::Drive* d = dos::System().Drives().Find(drive);
  return d && d->Kind() == dos::DriveKind::Floppy ? d : nullptr;
}

// The drive table holds one image path a line, trimmed: a path with a
// control character or with blanks at either end cannot be kept there.
bool StorableInTable(const std::string& path) {
  for (unsigned char c : path)
    if (c < 0x20 || c == 0x7F) return false;
  return !path.empty() && path.front() != ' ' && path.back() != ' ' && path.back() != '\t';
}

// Puts the drive's line in the table (which sets up its unit) and saves
// the table file; the drive's current directory goes back to its root, as
// after any change of disk.
void SetImage(dos::Drive& drive, const std::string& image) {
  dos::DriveConfig config = drive.Config();
  config.image = image;
  dos::DosSystem& sys = dos::System();
  sys.Drives().Add(config);
  sys.Drives().Save(dos::PlatformConfigDir());
  const int current = sys.CurrentDrive();
  try {
    sys.ChDir(std::string(1, config.letter) + ":\\");
  } catch (const dos::EInOutError&) {
  }
  sys.SetCurrentDrive(current);
}

}  // namespace

std::string CreateBlankImage(const std::string& hostPath, const bios::FloppyFormat& format) {
  const int error = dos::CreateNewHostFile(hostPath, format.TotalBytes());
  return error && error != EEXIST ? std::strerror(error) : std::string();
}

std::string ImageProblem(const std::string& hostPath) {
  const dos::HostFileInfo info = dos::QueryHostFile(hostPath);
  if (info.error) return hostPath + ": " + std::strerror(info.error) + ".";
  if (info.kind != dos::HostFileKind::Regular) return hostPath + " is not a disk image file.";
  if (info.size == 0 || bios::FormatOfSize(info.size)) return {};
  std::uint8_t sector[bios::kSectorSize] = {};
  dos::HostFile image;
  const bool read = image.OpenRegular(hostPath) == 0 && image.ReadExactly(sector, sizeof sector) == 0;
  image.Close();
  if (read && fat::CheckBootSector(sector, std::uint32_t(info.size / bios::kSectorSize), nullptr)) return {};
  return hostPath + " is not a floppy disk image (" + std::to_string(info.size) +
         " bytes, not the size of a floppy format, and no FAT boot sector).";
}

std::string InsertDiskImage(int drive, const std::string& hostPath) {
  dos::Drive* d = FloppyDrive(drive);
  if (!d) return "There is no floppy drive " + std::string(1, char('A' + drive)) + ":.";
  std::error_code ec;
  const std::string path = std::filesystem::absolute(hostPath, ec).lexically_normal().string();
  if (ec || !StorableInTable(path)) return "The name " + hostPath + " cannot be used for a disk image.";
  for (int other = 0; other < bios::kUnitCount; ++other) {
    if (other == drive || InsertedImage(other).empty()) continue;
    if (std::filesystem::equivalent(InsertedImage(other), path, ec))
      return "That disk image is in drive " + std::string(1, char('A' + other)) + ": already.";
  }
  const bios::FloppyFormat* native = bios::NativeFormatOfDriveType(d->Config().biosDriveType);
  if (dos::QueryHostFile(path).error) {
    if (!native) return "Drive " + std::string(1, d->Letter()) + ": has no format of its own.";
    if (const std::string failed = CreateBlankImage(path, *native); !failed.empty())
      return "Could not create " + path + ": " + failed + ".";
  } else if (const std::string problem = ImageProblem(path); !problem.empty()) {
    return problem;
  }
  const std::string previous = d->Config().image;
  SetImage(*d, path);
  if (!bios::Unit(drive).HasDisk()) {
    SetImage(*FloppyDrive(drive), previous);
    return "Could not open " + path + ".";
  }
  return {};
}

void EjectDisk(int drive) {
  if (dos::Drive* d = FloppyDrive(drive)) SetImage(*d, "");
}

std::string InsertedImage(int drive) {
  const dos::Drive* d = FloppyDrive(drive);
  return d ? d->Config().image : std::string();
}

std::vector<char> FloppyDriveLetters() {
  std::vector<char> letters;
  dos::DriveTable& table = dos::System().Drives();
  for (int n = 0; n < 26; ++n) {
    const dos::Drive* d = table.Find(n);
    if (d && d->Kind() == dos::DriveKind::Floppy && dos::GetDriveTypeOf(table, n) == 2)
      letters.push_back(d->Letter());
  }
  return letters;
}
