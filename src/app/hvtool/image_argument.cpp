#include "image_argument.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/bios/floppy_formats.h"
#include "platform/dos/dos_error.h"
#include "platform/fat/image_file_device.h"
#include "platform/fat/partition_device.h"
#include "platform/media/disk_image.h"

namespace hvtool {

namespace {

std::string Described(const media::Partition& p) {
  std::string text = std::to_string(p.number) + " (" + p.typeName;
  if (!p.fsType.empty()) text += ", " + p.fsType;
  text += ", " + std::to_string(p.bytes / (1024 * 1024)) + " MiB)";
  return text;
}

// "1 (W95 FAT16 (LBA), vfat, 40 MiB), 2 (Linux, ext4, 20 MiB)".
std::string PartitionList(const media::DiskLayout& layout) {
  std::string list;
  for (const media::Partition& p : layout.partitions) list += (list.empty() ? "" : ", ") + Described(p);
  return list.empty() ? "none" : list;
}

// What ChosenPartition gives for an image in which no partition was found
// at all, a damaged volume among them (its boot sector's signature reads
// as an empty table).
constexpr int kWholeFile = -1;

// The number of the partition to serve: the one named, else the only one
// a disk without a table has, else its only FAT partition.
int ChosenPartition(const media::DiskImage& disk, const ImageArgument& image) {
  const media::DiskLayout& layout = disk.Layout();
  if (image.partition < 0) {
    if (layout.kind == media::TableKind::kNone) return 0;
    if (layout.partitions.empty()) return kWholeFile;
    std::vector<const media::Partition*> fat;
    for (const media::Partition& p : layout.partitions)
      if (p.fat && !p.extended) fat.push_back(&p);
    if (fat.size() == 1) return fat.front()->number;
    throw ImageArgumentError(image.path + (fat.empty() ? " has no FAT partition" : " has several FAT partitions") +
                             "; its partitions: " + PartitionList(layout) + ". Name one as " + image.path + "@N.");
  }
  if (layout.kind == media::TableKind::kNone)
    throw ImageArgumentError(image.path + " has no partition table: its volume is " + image.path +
                             " itself, without @" + std::to_string(image.partition) + ".");
  const media::Partition* p = media::FindPartition(layout, image.partition);
  if (!p)
    throw ImageArgumentError(image.path + " has no partition " + std::to_string(image.partition) +
                             "; its partitions: " + PartitionList(layout) + ".");
  if (p->extended)
    throw ImageArgumentError("Partition " + std::to_string(p->number) + " of " + image.path +
                             " is the extended partition, which holds the logical ones (from 5 on).");
  if (!p->fat)
    throw ImageArgumentError("Partition " + Described(*p) + " of " + image.path + " is not a FAT partition.");
  return p->number;
}

}  // namespace

ImageArgument ParseImageArgument(const std::string& arg) {
  struct stat st {};
  if (::stat(arg.c_str(), &st) == 0) return {arg, -1};
  const std::size_t at = arg.rfind('@');
  if (at == std::string::npos || at == 0 || at + 1 == arg.size() || arg.size() - at > 4) return {arg, -1};
  for (std::size_t i = at + 1; i < arg.size(); ++i)
    if (arg[i] < '0' || arg[i] > '9') return {arg, -1};
  return {arg.substr(0, at), std::stoi(arg.substr(at + 1))};
}

bool NamesPartition(const std::string& arg) {
  const ImageArgument image = ParseImageArgument(arg);
  struct stat st {};
  return image.partition >= 0 && ::stat(image.path.c_str(), &st) == 0;
}

bool IsFloppyArgument(const ImageArgument& image) {
  if (image.partition >= 0) return false;
  struct stat st {};
  // A missing file is the floppy unit's to report, as it always was.
  return ::stat(image.path.c_str(), &st) != 0 ||
         (S_ISREG(st.st_mode) && bios::FormatOfSize(std::uint64_t(st.st_size)) != nullptr);
}

std::unique_ptr<fat::BlockDevice> OpenDiskVolume(const ImageArgument& image) {
  if (image.partition == 0) throw ImageArgumentError("Partitions are numbered from 1, as sfdisk numbers them.");
  std::shared_ptr<media::DiskImage> disk = media::DiskImage::Open(image.path);
  const int number = ChosenPartition(*disk, image);
  if (number == kWholeFile) {
    // The FAT driver reads the whole file, and says what is wrong with it.
    disk.reset();
    auto whole = std::make_unique<fat::ImageFileDevice>();
    if (!whole->Open(image.path)) throw ImageArgumentError(image.path + " cannot be opened.");
    return whole;
  }
  const media::Partition& p = *media::FindPartition(disk->Layout(), number);
  if (!p.damage.empty())
    std::fprintf(stderr, "hvtool: %s: %s It is used read-only.\n", VolumeName(image).c_str(), p.damage.c_str());
  return std::make_unique<fat::PartitionDevice>(media::PartitionWindow(std::move(disk), number));
}

std::string VolumeErrorText(const fat::Error& e, const std::string& drive) {
  const std::string text = fat::Describe(e, drive);
  if (!text.empty()) return text;
  // DOS's text for it is a bare number.
  if (e.code == fat::kWriteProtected) return "The disk in drive " + drive + " is write-protected.";
  return dos::InOutErrorMessage(e.code);
}

std::string VolumeName(const ImageArgument& image) {
  const std::string name = std::filesystem::path(image.path).filename().string();
  return name + (image.partition >= 0 ? "@" + std::to_string(image.partition) : "") + ":";
}

}  // namespace hvtool
