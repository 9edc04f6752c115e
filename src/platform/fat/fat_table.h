#pragma once
#include <cstdint>
#include <set>
#include <vector>

#include "platform/fat/boot_sector.h"

namespace fat {

// One copy of the file allocation table in memory, with the sectors changed
// since it was last written out.
class FatTable {
 public:
  FatTable(const VolumeLayout& layout, std::vector<std::uint8_t> bytes);

  std::uint32_t Get(std::uint32_t cluster) const;
  void Set(std::uint32_t cluster, std::uint32_t value);

  std::uint32_t EndOfChain() const { return bits_ == 12 ? 0xFFF : 0xFFFF; }
  // Entry values 0xFF8-0xFFF (FAT16: 0xFFF8-0xFFFF) end a chain; 0xFF7
  // (0xFFF7) marks a bad cluster.
  bool IsEnd(std::uint32_t value) const { return value >= (bits_ == 12 ? 0xFF8u : 0xFFF8u); }

  // The clusters of the chain that starts at `first` (empty for 0). Raises
  // kGeneralFailure when the chain is damaged: it loops, leaves the data
  // area, or runs into a free, reserved or bad cluster. With `limit`, only
  // the first `limit` clusters are followed (and checked): a file owns no
  // more than its size accounts for, whatever its chain runs on into.
  std::vector<std::uint32_t> Chain(std::uint32_t first, std::uint32_t limit = UINT32_MAX) const;
  // Free clusters.
  std::uint32_t CountFree() const;
  // The first n free clusters, lowest first; raises kDiskFull when
  // there are fewer. Nothing is marked.
  std::vector<std::uint32_t> FindFree(std::uint32_t n) const;

  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  const std::set<std::uint32_t>& DirtySectors() const { return dirty_; }
  void ClearDirty() { dirty_.clear(); }

 private:
  VolumeLayout layout_;
  int bits_;
  std::vector<std::uint8_t> bytes_;
  std::set<std::uint32_t> dirty_;
};

}  // namespace fat
