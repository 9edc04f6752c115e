#pragma once
#include <cstdint>

namespace bios {

// What the file system says of an image file that every write to it
// changes: its size, modification and change times, device and inode.
struct ImageStamp {
  std::int64_t size = -1;
  std::int64_t mtimeNs = 0;
  std::int64_t ctimeNs = 0;
  std::uint64_t dev = 0;
  std::uint64_t ino = 0;
  // Whether any later write is sure to give the file another stamp. File
  // times come from the kernel's coarse clock, which lags the real one by
  // up to a tick, and some file systems keep them to the second only: a
  // write in the same tick (or second) as the last one may leave size and
  // times as they were. A stamp taken well after the file's last change
  // time cannot meet that; one taken soon after it tells nothing, and what
  // was read of the file then has to be read again to be trusted.
  bool settled = false;

  // The same file with the same contents as far as the stamps tell
  // (settled aside).
  bool operator==(const ImageStamp& other) const {
    return size == other.size && mtimeNs == other.mtimeNs && ctimeNs == other.ctimeNs && dev == other.dev &&
           ino == other.ino;
  }
};

// The stamp of an open file, taken now; size -1 when fstat fails.
ImageStamp StampOf(int fd);

}  // namespace bios
