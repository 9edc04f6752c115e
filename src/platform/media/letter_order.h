#pragma once
#include <cstddef>
#include <span>
#include <vector>

#include "platform/media/disk_layout.h"

namespace media {

// One FAT partition in drive-letter order: disks[disk].partitions[index].
struct LetterSlot {
  std::size_t disk = 0;
  std::size_t index = 0;
  bool operator==(const LetterSlot&) const = default;
};

// The FAT partitions of `disks` (in BIOS disk order) in the order DOS gives
// them drive letters: first one primary partition of each disk in turn (its
// active FAT primary, else its first), then every logical partition of
// each disk in turn (in chain order), then the remaining primaries of each
// disk in turn. GPT partitions and a disk without a table count as
// primaries. Hidden FAT partitions, which DOS gives no letter, follow all
// of these (disk by disk) so that they never move another's letter.
// Partitions that are not `fat` have no place.
std::vector<LetterSlot> DosLetterOrder(std::span<const DiskLayout> disks);

}  // namespace media
