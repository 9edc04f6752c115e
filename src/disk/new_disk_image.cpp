/*
 * Creates a partitioned hard-disk image file and formats its first partition, and turns typed
 * sizes into byte counts. MakeNewDiskImage checks the FAT type and label before touching the disk,
 * then makes the image and reopens it through a partition window to format it. Exceptions from the
 * media and FAT layers become returned sentences, and an empty string means success.
 */
#include "disk/new_disk_image.h"

#include <unistd.h>

#include <cctype>
#include <memory>

#include "platform/fat/dir_entry.h"
#include "platform/fat/fat_format.h"
#include "platform/fat/partition_device.h"
#include "platform/media/disk_image.h"
#include "platform/media/image_maker.h"
#include "platform/media/media_error.h"
#include "platform/media/partition_window.h"

namespace {

// Formats partition 1 of the image just made.
void FormatFirstPartition(const NewDiskImageRequest& r, const media::NewPartition& partition) {
  fat::PartitionDevice device(media::PartitionWindow(media::DiskImage::Open(r.path), 1));
  fat::FormatOptions o;
  o.fatBits = r.fatBits;
  o.label = r.label;
  o.hiddenSectors = std::uint32_t(partition.start / media::kSectorBytes);
  o.serial = r.serial;
  o.stamp = r.stamp;
  o.deviceZeroed = true;  // a new sparse file reads as zeros
  fat::FormatVolume(device, o);
}

}  // namespace

std::string MakeNewDiskImage(const NewDiskImageRequest& r) {
  if (r.fatBits != 16 && r.fatBits != 32) return "A new disk image is formatted FAT16 or FAT32.";
  if (const std::string problem = fat::LabelProblem(r.label); !problem.empty()) return problem;
  const media::NewFatKind kind = r.fatBits == 16 ? media::NewFatKind::kFat16 : media::NewFatKind::kFat32;
  media::NewPartition partition;
  try {
    partition = media::MakeHardDiskImage(r.path, r.bytes, kind);
  } catch (const media::MediaError& e) {
    return e.what();  // it leaves no file
  }
  // A separate try block, because from here on the file is this call's own and may be deleted.
  // When the step above fails because the path already exists, nothing is unlinked.
  try {
    FormatFirstPartition(r, partition);
    return {};
  } catch (const media::MediaError& e) {
    ::unlink(r.path.c_str());
    return e.what();
  } catch (const fat::FormatError& e) {
    ::unlink(r.path.c_str());
    return r.path + ": " + e.what();
  }
}

std::optional<std::uint64_t> ParseImageSize(const std::string& text) {
  std::size_t digits = 0;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
  // Nineteen digits always fit in 64 bits, so stoull cannot throw; at most one character may
  // follow them.
  if (digits == 0 || digits > 19 || text.size() > digits + 1) return std::nullopt;
  std::uint64_t value = std::stoull(text.substr(0, digits));
  int shift = 0;
  if (digits < text.size()) {
    switch (std::toupper(static_cast<unsigned char>(text[digits]))) {
      case 'K': shift = 10; break;
      case 'M': shift = 20; break;
      case 'G': shift = 30; break;
      case 'T': shift = 40; break;
      default: return std::nullopt;
    }
  }
  // Checked before shifting, since the shift would drop high bits silently: 16777216T is refused
  // because the limit for T is 16777215.
  if (value > (UINT64_MAX >> shift)) return std::nullopt;
  return value << shift;
}
