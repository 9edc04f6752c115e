#include "platform/fat/fat_table.h"

#include "platform/fat/fat_error.h"

namespace fat {

FatTable::FatTable(const VolumeLayout& layout, std::vector<std::uint8_t> bytes)
    : layout_(layout), bits_(layout.fatBits), bytes_(std::move(bytes)) {}

std::uint32_t FatTable::Get(std::uint32_t cluster) const {
  if (bits_ == 16) {
    const std::size_t at = std::size_t(cluster) * 2;
    return std::uint32_t(bytes_[at] | bytes_[at + 1] << 8);
  }
  // FAT12 packs two entries into three bytes: an even cluster's entry is the
  // low 12 bits of the 16-bit word at n * 3 / 2, an odd one's the high 12.
  const std::size_t at = std::size_t(cluster) + cluster / 2;
  const std::uint32_t word = std::uint32_t(bytes_[at] | bytes_[at + 1] << 8);
  return (cluster & 1) ? word >> 4 : word & 0xFFF;
}

void FatTable::Set(std::uint32_t cluster, std::uint32_t value) {
  std::size_t at;
  if (bits_ == 16) {
    at = std::size_t(cluster) * 2;
    bytes_[at] = std::uint8_t(value);
    bytes_[at + 1] = std::uint8_t(value >> 8);
  } else {
    at = std::size_t(cluster) + cluster / 2;
    std::uint32_t word = std::uint32_t(bytes_[at] | bytes_[at + 1] << 8);
    word = (cluster & 1) ? (word & 0x000F) | (value & 0xFFF) << 4 : (word & 0xF000) | (value & 0xFFF);
    bytes_[at] = std::uint8_t(word);
    bytes_[at + 1] = std::uint8_t(word >> 8);
  }
  dirty_.insert(std::uint32_t(at / 512));
  dirty_.insert(std::uint32_t((at + 1) / 512));
}

std::vector<std::uint32_t> FatTable::Chain(std::uint32_t first, std::uint32_t limit) const {
  std::vector<std::uint32_t> chain;
  if (first == 0 || limit == 0) return chain;
  std::vector<bool> seen(std::size_t(layout_.MaxCluster()) + 1, false);
  std::uint32_t c = first;
  for (;;) {
    if (c < 2 || c > layout_.MaxCluster() || seen[c]) Fail(kGeneralFailure);
    seen[c] = true;
    chain.push_back(c);
    if (chain.size() == limit) return chain;
    const std::uint32_t next = Get(c);
    if (IsEnd(next)) return chain;
    c = next;
  }
}

std::uint32_t FatTable::CountFree() const {
  std::uint32_t n = 0;
  for (std::uint32_t c = 2; c <= layout_.MaxCluster(); ++c) n += Get(c) == 0;
  return n;
}

std::vector<std::uint32_t> FatTable::FindFree(std::uint32_t n) const {
  std::vector<std::uint32_t> found;
  for (std::uint32_t c = 2; found.size() < n && c <= layout_.MaxCluster(); ++c)
    if (Get(c) == 0) found.push_back(c);
  if (found.size() < n) Fail(kDiskFull);
  return found;
}

}  // namespace fat
