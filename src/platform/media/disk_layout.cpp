/*
 * Looks up partitions by number and table sectors by range in a finished layout.
 */
#include "platform/media/disk_layout.h"

#include <algorithm>

namespace media {

const Partition* FindPartition(const DiskLayout& layout, int number) {
  for (const Partition& p : layout.partitions)
    if (p.number == number) return &p;
  return nullptr;
}

bool TouchesTable(const DiskLayout& layout, std::uint64_t first, std::uint64_t count) {
  const auto at = std::lower_bound(layout.tableSectors.begin(), layout.tableSectors.end(), first);
  // The subtraction cannot wrap, as *at >= first: for first 2000 and count 100, sector 2048 gives
  // 48 < 100.
  return at != layout.tableSectors.end() && *at - first < count;
}

}  // namespace media
