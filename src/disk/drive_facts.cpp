/*
 * Gathers what can be told of a drive and turns it into lines of text, in two separate steps.
 * FactsOfDrive fills the structure from the drive's settings, its file system and, for a hard-disk
 * image, the image's partition layout. Whatever cannot be read keeps its default, and
 * DriveFactLines leaves out the lines for such values, so a drive that is not ready still shows
 * its image.
 */
#include "disk/drive_facts.h"

#include <cstdio>

#include "platform/dos/disk_image_drive.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/dos_system.h"
#include "platform/media/media_error.h"

namespace {

// A size in the unit that keeps it short: "512 KB", "39.0 MB", "2.00 GB".
std::string ShortSize(std::uint64_t bytes) {
  // Kilobytes are cut, not rounded: 1535 bytes give "1 KB" and 1023 give "0 KB". Exactly 1,048,576
  // bytes are already "1.0 MB".
  char text[32];
  if (bytes < 1024 * 1024)
    std::snprintf(text, sizeof text, "%llu KB", static_cast<unsigned long long>(bytes / 1024));
  else if (bytes < 1024ull * 1024 * 1024)
    std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / (1024.0 * 1024));
  else
    std::snprintf(text, sizeof text, "%.2f GB", double(bytes) / (1024.0 * 1024 * 1024));
  return text;
}

// Digits with commas between groups of three.
std::string Grouped(std::int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  // Works from the right, so that a comma put in does not shift the places still to come: 1234567
  // becomes 1234,567, then 1,234,567. The sign is added last and is not counted as a digit.
  for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(std::size_t(i), ",");
  return n < 0 ? "-" + digits : digits;
}

bool Served(const dos::DriveTable& table, char line, int number) {
  // Both must match, since partition numbers repeat from one image to the next.
  for (const auto& d : table.Drives())
    if (d->Config().diskLine == line && d->Config().partition == number) return true;
  return false;
}

std::vector<std::string> OtherPartitions(const dos::DriveTable& table, const dos::DriveConfig& config) {
  std::vector<std::string> out;
  std::shared_ptr<media::DiskImage> disk;
  try {
    disk = dos::SharedDiskImage(config.image);
  } catch (const media::MediaError&) {
    // An image that cannot be opened gives an empty list and does not stop the other facts.
    return out;
  }
  // The image object is shared with the drives on it, so the turn is kept until the whole layout
  // has been walked.
  const std::unique_lock<std::recursive_mutex> turn = disk->TakeTurn();
  for (const media::Partition& p : disk->Layout().partitions) {
    // An extended partition is only a container for others, so it gets no line of its own.
    if (p.extended || Served(table, config.diskLine, p.number)) continue;
    std::string line = std::to_string(p.number) + ": " + (p.typeName.empty() ? "unknown type" : p.typeName);
    if (!p.fsType.empty()) line += " (" + p.fsType + ")";
    out.push_back(line + ", " + ShortSize(p.bytes));
  }
  return out;
}

}  // namespace

DriveFacts FactsOfDrive(int drive) {
  DriveFacts facts;
  dos::DosSystem& sys = dos::System();
  dos::Drive* d = sys.Drives().Find(drive);
  if (!d) return facts;
  const dos::DriveConfig& config = d->Config();
  facts.fileSystem = d->Fs().FileSystemName();
  if (config.hostRoot.empty()) facts.image = config.image;
  facts.partition = config.IsDiskImage() ? config.partition : -1;
  if (config.IsDiskImage()) facts.otherPartitions = OtherPartitions(sys.Drives(), config);
  // The image facts are filled in before this test, so they are there for an unreadable disk too.
  if (!d->Fs().Ready()) return facts;
  try {
    const dos::SpaceInfo space = d->Fs().Space();
    facts.totalBytes = space.totalBytes;
    facts.freeBytes = space.freeBytes;
    // Set last: if Space throws, the sizes are not shown.
    facts.ready = true;
  } catch (const dos::EInOutError&) {
  }
  return facts;
}

std::vector<std::string> DriveFactLines(const DriveFacts& facts) {
  std::vector<std::string> lines;
  if (!facts.fileSystem.empty()) lines.push_back("File system: " + facts.fileSystem);
  if (facts.ready) {
    lines.push_back("Size: " + Grouped(facts.totalBytes) + " bytes");
    lines.push_back("Free: " + Grouped(facts.freeBytes) + " bytes");
  }
  if (!facts.image.empty()) {
    std::string image = "Image file: " + facts.image;
    // Neither 0 (the whole image) nor -1 (no image line) is a partition to name.
    if (facts.partition > 0) image += " (partition " + std::to_string(facts.partition) + ")";
    lines.push_back(image);
  }
  if (!facts.otherPartitions.empty()) {
    lines.push_back("Other partitions (no drive):");
    for (const std::string& p : facts.otherPartitions) lines.push_back("    " + p);
  }
  return lines;
}
