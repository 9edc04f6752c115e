#include "platform/media/letter_order.h"

#include <algorithm>

namespace media {

namespace {

bool VisiblePrimary(const Partition& p) { return p.fat && !p.hidden && !p.logical; }

// The primary that takes a disk's first letter: the active one, else the
// lowest-numbered. Returns the partitions' size when there is none.
std::size_t FirstPrimary(const DiskLayout& disk) {
  std::size_t first = disk.partitions.size();
  for (std::size_t i = 0; i < disk.partitions.size(); ++i) {
    const Partition& p = disk.partitions[i];
    if (!VisiblePrimary(p)) continue;
    if (p.active) return i;
    if (first == disk.partitions.size()) first = i;
  }
  return first;
}

}  // namespace

std::vector<LetterSlot> DosLetterOrder(std::span<const DiskLayout> disks) {
  std::vector<LetterSlot> order;
  std::vector<std::size_t> firsts;
  for (std::size_t d = 0; d < disks.size(); ++d) {
    firsts.push_back(FirstPrimary(disks[d]));
    if (firsts.back() < disks[d].partitions.size()) order.push_back({d, firsts.back()});
  }
  // Pass by pass over the disks, each pass taking the partitions it admits.
  const auto pass = [&](auto admits) {
    for (std::size_t d = 0; d < disks.size(); ++d)
      for (std::size_t i = 0; i < disks[d].partitions.size(); ++i)
        if (i != firsts[d] && admits(disks[d].partitions[i])) order.push_back({d, i});
  };
  pass([](const Partition& p) { return p.fat && !p.hidden && p.logical; });
  pass(VisiblePrimary);
  pass([](const Partition& p) { return p.fat && p.hidden; });
  return order;
}

}  // namespace media
