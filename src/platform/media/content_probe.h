#pragma once
#include <cstdint>
#include <string>

namespace media {

// What libblkid recognises in bytes [start, start + bytes) of an open image
// or device: the file system's type ("vfat", "ext4", "ntfs", "swap",
// "iso9660"...) and its label. Both empty when nothing, or more than one
// thing, is recognised there.
struct Content {
  std::string type;
  std::string label;
};
Content ProbeContent(int fd, std::uint64_t start, std::uint64_t bytes);

}  // namespace media
