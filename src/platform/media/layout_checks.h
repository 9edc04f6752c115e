#pragma once
#include "platform/media/disk_layout.h"

namespace media {

// Our own checks on the partitions libblkid read, which trusts a table's
// numbers: it returns partitions that start or end beyond the image's end,
// that overlap, or that start in sector 0, and it silently skips what it
// cannot use (empty slots with a type, repeats of a looping EBR chain,
// logical partitions outside the extended one).
//
// `layout` holds the table's partitions as read (unclipped, in number
// order) and its diskBytes. Afterwards every partition lies inside the disk
// (cut at its end, or left out when it starts at or beyond it), each
// damaged one carries its `damage` sentence, and `problems` names all that
// was found, including what libblkid skipped. `fd` is the open image (for
// an MBR, its table sectors are read again to name what was skipped, and
// the EBRs of its chains are added to `tableSectors`).
void CheckLayout(int fd, DiskLayout& layout);

}  // namespace media
