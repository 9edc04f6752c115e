/*
 * Only Put adds sectors to the map; Update overwrites those already held.
 */
#include "platform/fat/sector_cache.h"

#include <algorithm>

namespace fat {

void SectorCache::Put(std::uint32_t lba, const std::uint8_t* data) {
  if (sectors_.size() >= capacity_ && !sectors_.count(lba)) sectors_.clear();
  std::copy_n(data, 512, sectors_[lba].data());
}

void SectorCache::Update(std::uint32_t lba, std::uint32_t count, const std::uint8_t* data) {
  // Summed in 64 bits: lba 0xFFFFFFFF with count 1 would wrap to 0 and update nothing.
  const std::uint64_t end = std::uint64_t(lba) + count;
  for (auto it = sectors_.lower_bound(lba); it != sectors_.end() && it->first < end; ++it)
    std::copy_n(data + std::size_t(it->first - lba) * 512, 512, it->second.data());
}

}  // namespace fat
