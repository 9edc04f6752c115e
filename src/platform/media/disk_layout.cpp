#include "platform/media/disk_layout.h"

namespace media {

const Partition* FindPartition(const DiskLayout& layout, int number) {
  for (const Partition& p : layout.partitions)
    if (p.number == number) return &p;
  return nullptr;
}

}  // namespace media
