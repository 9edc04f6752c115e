/*
 * Changes which image file stands behind a drive by rewriting the drive's line in the DOS drive
 * table and saving the table. An insertion first turns the name into a path the table can keep,
 * then checks or creates the file, and only then touches the table. Floppies, hard-disk images and
 * disc images share SetImage for replacing an image, while a new drive gets its line from
 * AddImageDrive. Failures come back as sentences for the user, with an empty string for success.
 */
#include "disk/disk_slots.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/bios/int13.h"
#include "platform/dos/cdrom_image_drive.h"
#include "platform/dos/disk_image_drive.h"
#include "platform/dos/dos_system.h"
#include "platform/dos/host_file.h"
#include "platform/fat/boot_sector.h"
#include "platform/media/media_error.h"

namespace {

dos::Drive* FloppyDrive(int drive) {
  dos::Drive* d = dos::System().Drives().Find(drive);
  return d && d->Kind() == dos::DriveKind::Floppy ? d : nullptr;
}

// A CD-ROM drive on a disc image (not a host directory a disc is mounted on).
bool IsDiscImageDrive(const dos::Drive& d) { return d.Kind() == dos::DriveKind::CDROM && d.Config().hostRoot.empty(); }

// The drive table holds one image path a line, trimmed: a path with a
// control character or with blanks at either end cannot be kept there.
bool StorableInTable(const std::string& path) {
  // Read as unsigned, so that the bytes of non-ASCII names (80h and up) are not negative and taken
  // for control characters.
  for (unsigned char c : path)
    if (c < 0x20 || c == 0x7F) return false;
  return !path.empty() && path.front() != ' ' && path.back() != ' ' && path.back() != '\t';
}

// Puts the drive's line in the table (which sets up its unit) and saves
// the table file; the drive's current directory goes back to its root, as
// after any change of disk.
void SetImage(dos::Drive& drive, const std::string& image) {
  // Works on a copy of the settings, so the letter, kind and other fields carry over and only the
  // image changes.
  dos::DriveConfig config = drive.Config();
  config.image = image;
  dos::DosSystem& sys = dos::System();
  if (config.IsDiskImage())
    sys.Drives().AddDiskLine(config);
  else
    sys.Drives().Add(config);
  sys.Drives().Save(dos::PlatformConfigDir());
  // The current drive is noted before ChDir and set again after it, so the user stays on the drive
  // they were on. A refused ChDir is ignored: the table has been changed and saved by then.
  const int current = sys.CurrentDrive();
  try {
    sys.ChDir(std::string(1, config.letter) + ":\\");
  } catch (const dos::EInOutError&) {
  }
  sys.SetCurrentDrive(current);
}

// The image path as the table keeps it (absolute, normal), or empty when
// the name cannot be kept there.
std::string TablePath(const std::string& hostPath) {
  std::error_code ec;
  // Normalised by text alone, without following links: /a/b/../c.img becomes /a/c.img.
  const std::string path = std::filesystem::absolute(hostPath, ec).lexically_normal().string();
  return ec || !StorableInTable(path) ? std::string() : path;
}

// Why an existing path cannot be the image of the drive, empty when it can.
std::string OtherImageProblem(const dos::Drive& d, const std::string& path) {
  // A hard-disk image is tested by opening it, where the exception's text is the problem; a disc
  // image by building a file system on it for the trial and asking whether it is ready.
  if (d.Config().IsDiskImage()) {
    try {
      dos::SharedDiskImage(path);
      return {};
    } catch (const media::MediaError& e) {
      return e.what();
    }
  }
  const dos::HostFileInfo info = dos::QueryHostFile(path);
  if (info.error) return path + ": " + std::strerror(info.error) + ".";
  if (info.kind != dos::HostFileKind::Regular) return path + " is not a CD-ROM image file.";
  if (!dos::MakeCdromImageFileSystem(d.Letter(), path)->Ready())
    return path + " is not a CD-ROM image (no ISO 9660 file system can be read in it).";
  return {};
}

}  // namespace

std::string CreateBlankImage(const std::string& hostPath, const bios::FloppyFormat& format) {
  const int error = dos::CreateNewHostFile(hostPath, format.TotalBytes());
  // A file that exists already counts as success and keeps its contents, so callers must judge an
  // existing file with ImageProblem.
  return error && error != EEXIST ? std::strerror(error) : std::string();
}

std::string ImageProblem(const std::string& hostPath) {
  const dos::HostFileInfo info = dos::QueryHostFile(hostPath);
  if (info.error) return hostPath + ": " + std::strerror(info.error) + ".";
  if (info.kind != dos::HostFileKind::Regular) return hostPath + " is not a disk image file.";
  // Size alone settles these two cases, so a file of a standard size is accepted whatever its
  // contents.
  if (info.size == 0 || bios::FormatOfSize(info.size)) return {};
  std::uint8_t sector[bios::kSectorSize] = {};
  dos::HostFile image;
  // A file shorter than one sector fails ReadExactly and so gets the refusal below.
  const bool read = image.OpenRegular(hostPath) == 0 && image.ReadExactly(sector, sizeof sector) == 0;
  image.Close();
  // The size is passed in whole sectors, rounded down: with 512-byte sectors, 1,000,000 bytes
  // count as 1953.
  if (read && fat::CheckBootSector(sector, std::uint32_t(info.size / bios::kSectorSize), nullptr)) return {};
  return hostPath + " is not a floppy disk image (" + std::to_string(info.size) +
         " bytes, not the size of a floppy format, and no FAT boot sector).";
}

std::string InsertDiskImage(int drive, const std::string& hostPath) {
  dos::Drive* d = FloppyDrive(drive);
  if (!d) return "There is no floppy drive " + std::string(1, char('A' + drive)) + ":.";
  const std::string path = TablePath(hostPath);
  if (path.empty()) return "The name " + hostPath + " cannot be used for a disk image.";
  std::error_code ec;
  for (int other = 0; other < bios::kUnitCount; ++other) {
    if (other == drive || InsertedImage(other).empty()) continue;
    // Compares the files themselves, not the spelling, so a link to the other drive's image is
    // caught too. The error code keeps a name that does not exist yet from throwing; it then
    // matches nothing.
    if (std::filesystem::equivalent(InsertedImage(other), path, ec))
      return "That disk image is in drive " + std::string(1, char('A' + other)) + ": already.";
  }
  const bios::FloppyFormat* native = bios::NativeFormatOfDriveType(d->Config().biosDriveType);
  // Any query error leads to creation, not just a missing file; CreateBlankImage then reports why
  // the file could not be made. The drive's own format is needed in this branch alone.
  if (dos::QueryHostFile(path).error) {
    if (!native) return "Drive " + std::string(1, d->Letter()) + ": has no format of its own.";
    if (const std::string failed = CreateBlankImage(path, *native); !failed.empty())
      return "Could not create " + path + ": " + failed + ".";
  } else if (const std::string problem = ImageProblem(path); !problem.empty()) {
    return problem;
  }
  // Copied before SetImage changes the line, so that the old image can be put back if the unit
  // finds no disk in the new one.
  const std::string previous = d->Config().image;
  SetImage(*d, path);
  if (!bios::Unit(drive).HasDisk()) {
    // Looked up afresh, since SetImage has rewritten the drive's line in the table.
    SetImage(*FloppyDrive(drive), previous);
    return "Could not open " + path + ".";
  }
  return {};
}

namespace {

// Makes a new image drive at `letter` for the image: a CD-ROM drive for an
// ISO 9660 image, else a hard-disk image line whose FAT partitions take
// the letter and the free ones after it.
std::string AddImageDrive(char letter, const std::string& hostPath) {
  const std::string path = TablePath(hostPath);
  if (path.empty()) return "The name " + hostPath + " cannot be used for a disk image.";
  const dos::HostFileInfo info = dos::QueryHostFile(path);
  if (info.error) return path + ": " + std::strerror(info.error) + ".";
  dos::DriveConfig config;
  config.letter = letter;
  config.image = path;
  dos::DosSystem& sys = dos::System();
  // The ISO 9660 test comes first and is made on regular files only; everything else must open as
  // a hard-disk image.
  if (info.kind == dos::HostFileKind::Regular && dos::MakeCdromImageFileSystem(letter, path)->Ready()) {
    config.kind = dos::DriveKind::CDROM;
    sys.Drives().Add(config);
  } else {
    try {
      // Opened before the table is touched, so an unreadable image leaves no line behind.
      dos::SharedDiskImage(path);
    } catch (const media::MediaError& e) {
      return e.what();
    }
    // The drives of all the line's partitions share this letter, by which InsertOtherImage and
    // ImageDriveLetters find the line.
    config.diskLine = letter;
    sys.Drives().AddDiskLine(config);
  }
  sys.Drives().Save(dos::PlatformConfigDir());
  return {};
}

}  // namespace

char NewImageDriveLetter() {
  // With D: and E: taken this gives F.
  for (char letter = 'D'; letter <= 'Z'; ++letter)
    if (!dos::System().Drives().FindLetter(letter)) return letter;
  return 0;
}

std::string InsertOtherImage(int drive, const std::string& hostPath) {
  // The range is checked before the number becomes a letter: 5 gives F, while 26 would run past Z.
  // A free letter other than the first is not accepted here and ends in the refusal below.
  if (drive >= 0 && drive < 26 && char('A' + drive) == NewImageDriveLetter())
    return AddImageDrive(char('A' + drive), hostPath);
  dos::Drive* d = dos::System().Drives().Find(drive);
  // Goes from any partition's drive to the one that stands for the line: F: on the line of D:
  // leads to D:, whose settings are then rewritten.
  if (d && d->Config().IsDiskImage()) d = dos::System().Drives().FindLetter(d->Config().diskLine);
  if (!d || !(d->Config().IsDiskImage() || IsDiscImageDrive(*d)))
    return "Drive " + std::string(1, char('A' + drive)) + ": takes no disk image.";
  const std::string path = TablePath(hostPath);
  if (path.empty()) return "The name " + hostPath + " cannot be used for a disk image.";
  if (const std::string problem = OtherImageProblem(*d, path); !problem.empty()) return problem;
  SetImage(*d, path);
  return {};
}

void EjectDisk(int drive) {
  if (dos::Drive* d = FloppyDrive(drive)) SetImage(*d, "");
}

std::string InsertedImage(int drive) {
  const dos::Drive* d = dos::System().Drives().Find(drive);
  // A host directory mounted as a CD-ROM drive is left out, so its answer is empty.
  if (!d || !(d->Kind() == dos::DriveKind::Floppy || d->Config().IsDiskImage() || IsDiscImageDrive(*d))) return {};
  return d->Config().image;
}

std::vector<char> ImageDriveLetters() {
  std::vector<char> letters;
  // For an image line of D: serving D:, E: and F:, only D: equals its own line letter and is
  // listed.
  for (const auto& d : dos::System().Drives().Drives())
    if (d->Kind() == dos::DriveKind::Floppy || IsDiscImageDrive(*d) || d->Config().diskLine == d->Letter())
      letters.push_back(d->Letter());
  return letters;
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
