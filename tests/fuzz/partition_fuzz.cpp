// libFuzzer target for the hard-disk reader: any bytes as a disk image.
// Opening it (format checks, libblkid's table, our checks, each
// partition's content), and reading, writing and polling every partition
// window, must end in a layout or media::MediaError, never in a crash, a
// hang, a partition outside the image or a write that grows it.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/media/disk_image.h"
#include "platform/media/letter_order.h"
#include "platform/media/media_error.h"
#include "platform/media/partition_window.h"

namespace {

// The image lives in memory; the reader opens it by path like any file.
int ImageFd() {
  static const int fd = ::memfd_create("fuzz-disk", MFD_CLOEXEC);
  return fd;
}

bool Fill(const std::uint8_t* data, std::size_t size) {
  const int fd = ImageFd();
  if (fd < 0 || ::ftruncate(fd, 0) != 0) return false;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd, data + done, size - done, off_t(done));
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

std::uint64_t ImageSize() {
  struct stat st {};
  return ::fstat(ImageFd(), &st) == 0 ? std::uint64_t(st.st_size) : 0;
}

void Exercise(const std::shared_ptr<media::DiskImage>& disk, std::uint64_t size) {
  const media::DiskLayout layout = disk->Layout();
  if (layout.diskBytes > size) __builtin_trap();
  for (const media::Partition& p : layout.partitions)
    if (p.start > layout.diskBytes || p.bytes > layout.diskBytes - p.start) __builtin_trap();
  const media::DiskLayout disks[] = {layout};
  media::DosLetterOrder(disks);
  std::vector<std::uint8_t> sector(1024, 0x5A);
  for (const media::Partition& p : layout.partitions) {
    media::PartitionWindow window(disk, p.number);
    const std::uint32_t n = window.SectorCount();
    window.Read(0, 1, sector.data());
    window.Read(n - 1, 2, sector.data());
    window.Write(n - 1, 1, sector.data());
    window.Write(n, 1, sector.data());
    window.Poll();
  }
  if (ImageSize() != size) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!Fill(data, size)) return 0;
  try {
    Exercise(media::DiskImage::Open("/proc/self/fd/" + std::to_string(ImageFd())), size);
  } catch (const media::MediaError&) {
  }
  return 0;
}
