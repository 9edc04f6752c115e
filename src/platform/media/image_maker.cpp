/*
 * Makes a sparse file of the wanted size and has libfdisk write an MBR with one active partition
 * into it. The size is checked against the FAT kind's limits before a file exists, so a refused
 * size leaves nothing to clean up. The file is then created, sized and closed, and WriteTable
 * opens it again by its path. A failure after the creation removes the file before the exception
 * goes on to the caller.
 */
#include "platform/media/image_maker.h"

#include <fcntl.h>
#include <libfdisk.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/media/disk_layout.h"
#include "platform/media/media_error.h"

namespace media {

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;
// The partition starts at 1 MiB, as every partitioner since Windows Vista
// puts it (aligned for flash media and 4 KiB-sector disks).
constexpr std::uint64_t kFirstSector = kMiB / kSectorBytes;
// An MBR addresses 2^32 sectors.
constexpr std::uint64_t kMbrMaxSectors = std::uint64_t(1) << 32;

struct Limits {
  std::uint8_t type;
  std::uint64_t minBytes, maxBytes;  // of the partition
  const char* name;
};

// The FAT32 maximum leaves out the 2048 sectors before the partition, so that its last sector is
// still below 2^32: 2097151 MiB.
Limits LimitsOf(NewFatKind kind) {
  if (kind == NewFatKind::kFat16) return {0x0E, 4 * kMiB, 4095 * kMiB, "FAT16"};
  return {0x0C, 33 * kMiB, (kMbrMaxSectors - kFirstSector) * kSectorBytes, "FAT32"};
}

std::string MiB(std::uint64_t bytes) { return std::to_string(bytes / kMiB) + " MiB"; }

void CheckSize(std::uint64_t bytes, const Limits& limits) {
  if (bytes % kSectorBytes != 0)
    throw MediaError("A disk image is made of whole 512-byte sectors; " + std::to_string(bytes) + " bytes is not.");
  // An image under 1 MiB counts as an empty partition, as the unsigned difference would wrap to a
  // huge size. A 5 MiB image gives 4 MiB, the least a FAT16 may have.
  const std::uint64_t partition = bytes > kMiB ? bytes - kMiB : 0;
  if (partition < limits.minBytes || partition > limits.maxBytes)
    throw MediaError(std::string("A ") + limits.name + " partition holds from " + MiB(limits.minBytes) + " to " +
                     MiB(limits.maxBytes) + "; an image of " + std::to_string(bytes) +
                     " bytes would give it " + std::to_string(partition) + " bytes (the first MiB is the table's).");
}

using Context = std::unique_ptr<fdisk_context, void (*)(fdisk_context*)>;
using NewEntry = std::unique_ptr<fdisk_partition, void (*)(fdisk_partition*)>;

// libfdisk writes the table; its return codes are negative errno values.
void WriteTable(const std::string& path, std::uint64_t sectors, std::uint8_t type) {
  // Does not return, so the steps below run only after the earlier ones succeeded. An `rc` of 0
  // means the step has no error code to show.
  const auto fail = [&](const char* step, int rc) {
    throw MediaError("The partition table of " + path + " could not be written (" + step +
                     (rc < 0 ? std::string(": ") + std::strerror(-rc) : std::string()) + ").");
  };
  Context context(fdisk_new_context(), fdisk_unref_context);
  if (!context) fail("no libfdisk context", 0);
  if (int rc = fdisk_assign_device(context.get(), path.c_str(), 0); rc < 0) fail("open", rc);
  if (int rc = fdisk_create_disklabel(context.get(), "dos"); rc < 0) fail("new MBR", rc);
  NewEntry entry(fdisk_new_partition(), fdisk_unref_partition);
  fdisk_label* label = fdisk_get_label(context.get(), "dos");
  fdisk_parttype* partType = label ? fdisk_label_get_parttype_from_code(label, type) : nullptr;
  if (!entry || !partType) fail("partition type", 0);
  // libfdisk counts partitions from 0, so this is partition 1, as in the flag call below.
  fdisk_partition_set_partno(entry.get(), 0);
  fdisk_partition_set_start(entry.get(), kFirstSector);
  // Cannot wrap, because CheckSize has ensured a partition of at least 4 MiB. A 10 MiB image has
  // 20480 sectors, of which 18432 go to the partition.
  fdisk_partition_set_size(entry.get(), sectors - kFirstSector);
  fdisk_partition_set_type(entry.get(), partType);
  if (int rc = fdisk_add_partition(context.get(), entry.get(), nullptr); rc < 0) fail("partition", rc);
  if (int rc = fdisk_toggle_partition_flag(context.get(), 0, DOS_FLAG_ACTIVE); rc < 0) fail("active flag", rc);
  // The calls above change only the table in memory; this one puts it into the file.
  if (int rc = fdisk_write_disklabel(context.get()); rc < 0) fail("write", rc);
  if (int rc = fdisk_deassign_device(context.get(), 0); rc < 0) fail("close", rc);
}

}  // namespace

NewPartition MakeHardDiskImage(const std::string& path, std::uint64_t bytes, NewFatKind kind) {
  const Limits limits = LimitsOf(kind);
  CheckSize(bytes, limits);
  // O_EXCL makes the test and the creation one step. An existing file is thus refused before the
  // cleanup below could unlink it.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    const int err = errno;
    throw MediaError(path + (err == EEXIST ? std::string(" already exists.")
                                           : " cannot be created: " + std::string(std::strerror(err)) + "."));
  }
  const bool sized = ::ftruncate(fd, off_t(bytes)) == 0;
  // Saved before close, which may overwrite errno.
  const int err = errno;
  ::close(fd);
  try {
    if (!sized) throw MediaError(path + " cannot be made " + std::to_string(bytes) + " bytes long: " +
                                 std::strerror(err) + ".");
    WriteTable(path, bytes / kSectorBytes, limits.type);
  } catch (...) {
    ::unlink(path.c_str());
    throw;
  }
  return {kFirstSector * kSectorBytes, bytes - kFirstSector * kSectorBytes};
}

}  // namespace media
