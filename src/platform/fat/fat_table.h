#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/fat/block_device.h"
#include "platform/fat/boot_sector.h"
#include "platform/fat/fs_info.h"

namespace fat {

// How a walk along a cluster chain ended.
enum class ChainEnd {
  kEnd,        // an end-of-chain mark (or no chain at all: first cluster 0)
  kLimit,      // the walk took as many clusters as it was allowed
  kStopped,    // the visitor asked to stop
  kLoop,       // the chain leads back into itself
  kOutside,    // a cluster number outside the volume (the first one, or a link)
  kFree,       // a link to a cluster the FAT marks free
  kBad,        // a link to a cluster the FAT marks bad
};

// The file allocation table of a mounted volume. FAT12, FAT16 and FAT32
// differ only in the width of an entry (12, 16 or 28 bits; FAT32's top 4
// bits are kept as they are), which Get and Set alone know.
//
// The table is read from the device as it is needed, in chunks of 64
// sectors (a floppy's whole FAT is one chunk), and at most kMaxChunks
// chunks are held: a big volume's FAT is never held in memory whole.
// Changed sectors are written by Flush, to every FAT copy (only the active
// one when the volume's FATs are not mirrored); a changed chunk that must
// make room is written first. A sector is read from the first copy that
// reads. Entries 0 and 1 (the media byte and FAT16/FAT32's dirty bits) are
// never changed.
//
// The free cluster count is known once counted or given (the FAT32 FSInfo
// hint) and kept by every Set from then on. The allocator takes FAT12 and
// FAT16 clusters lowest first, FAT32 clusters from the next-free hint on
// (the last cluster allocated), wrapping round to cluster 2.
class FatTable {
 public:
  FatTable(const VolumeLayout& layout, BlockDevice& device);

  std::uint32_t Get(std::uint32_t cluster);
  void Set(std::uint32_t cluster, std::uint32_t value);

  std::uint32_t EndOfChain() const { return kEndMark[Width()]; }
  // Values from EndOfChain() - 7 up end a chain; EndOfChain() - 8 marks a
  // bad cluster.
  bool IsEnd(std::uint32_t value) const { return value >= kEndMark[Width()] - 7; }
  bool IsBad(std::uint32_t value) const { return value == kEndMark[Width()] - 8; }

  // Calls visit(cluster, next) for the clusters of the chain that starts at
  // `first`, `next` being the cluster's entry, until the chain ends, `limit`
  // clusters were visited, visit returns false, or the chain turns out
  // damaged (how it ended says which). Loops are found within a few times
  // their length; a visitor that changes entries sees the changed ones.
  template <class Visit>
  ChainEnd Walk(std::uint32_t first, std::uint32_t limit, Visit&& visit);
  // The clusters of the chain that starts at `first` (empty for 0), up to
  // `limit` of them: a file owns no more than its size accounts for,
  // whatever its chain runs on into. A damaged chain raises
  // kGeneralFailure with Problem::kDamagedChain (the limit: the first
  // cluster; the detail: what is wrong); a loop is found however long.
  std::vector<std::uint32_t> Chain(std::uint32_t first, std::uint32_t limit = UINT32_MAX);

  // Free clusters: known, or counted now.
  std::uint32_t CountFree();
  std::optional<std::uint32_t> KnownFree() const { return freeCount_; }
  std::optional<std::uint32_t> NextFreeHint() const { return nextFree_; }
  // Takes an FSInfo sector's hints.
  void SeedHints(const FsInfoHints& hints);
  // n free clusters in allocation order, none of them reserved; raises
  // kDiskFull when there are fewer. Nothing is marked.
  std::vector<std::uint32_t> FindFree(std::uint32_t n);
  // Keeps free clusters out of what FindFree finds until they are Set or
  // the reservations are dropped: clusters taken for data that is written
  // before the FAT may say whose it is. While any are kept, FindFree looks
  // on from the last cluster reserved.
  void Reserve(const std::vector<std::uint32_t>& clusters);
  void DropReservations() { reserved_.clear(); }

  // Writes every changed sector (see above).
  void Flush();
  // Called before the table writes anything to the device (the volume
  // marks its FSInfo count unknown there, so that it is never wrong).
  void BeforeWrite(std::function<void()> hook) { beforeWrite_ = std::move(hook); }
  bool HasChanges() const { return dirtyChunks_ > 0; }
  // Changes with every Set.
  std::uint64_t Version() const { return version_; }

  static constexpr std::uint32_t kChunkSectors = 64;
  static constexpr std::size_t kMaxChunks = 32;

 private:
  struct Chunk {
    std::vector<std::uint8_t> bytes;
    std::uint64_t dirty = 0;  // bit k: the chunk's sector k changed
    std::uint64_t lastUse = 0;
  };
  static constexpr std::uint32_t kEndMark[3] = {0xFFF, 0xFFFF, 0x0FFFFFFF};
  int Width() const { return bits_ == 12 ? 0 : bits_ == 16 ? 1 : 2; }
  // The entry's first byte in the cache (a FAT12 entry's second byte
  // follows it in the same chunk: a FAT12 FAT is far smaller than one).
  std::uint8_t* EntryBytes(std::uint32_t cluster, std::uint32_t& chunkIndex, std::uint32_t& offset);
  Chunk& Load(std::uint32_t index);
  void WriteBack(std::uint32_t index, Chunk& chunk);
  void MakeRoom();
  ChainEnd Check(std::uint32_t cluster, std::uint64_t steps, std::uint32_t& tortoise, std::uint64_t& power) const;

  VolumeLayout layout_;
  BlockDevice& device_;
  int bits_;
  std::unordered_map<std::uint32_t, Chunk> chunks_;
  std::uint32_t lastIndex_ = UINT32_MAX;  // the chunk used last, found without a lookup
  Chunk* last_ = nullptr;
  std::uint64_t useClock_ = 0;
  std::size_t dirtyChunks_ = 0;
  std::uint64_t version_ = 0;
  std::optional<std::uint32_t> freeCount_;
  bool freeCounted_ = false;  // freeCount_ was counted here, not taken from a hint
  std::optional<std::uint32_t> nextFree_;
  std::uint32_t lowestMaybeFree_ = 2;  // every cluster below it is in use
  std::function<void()> beforeWrite_;
  std::unordered_set<std::uint32_t> reserved_;
  std::uint32_t reservedLast_ = 2;
};

// Brent's cycle finding: the walker compares each cluster with one it
// saved at the last power of two steps, so a loop is caught within a few
// times its length without a record of every cluster passed.
inline ChainEnd FatTable::Check(std::uint32_t cluster, std::uint64_t steps, std::uint32_t& tortoise,
                                std::uint64_t& power) const {
  if (cluster < 2 || cluster > layout_.MaxCluster()) return ChainEnd::kOutside;
  if (steps > 0 && cluster == tortoise) return ChainEnd::kLoop;
  if (steps == power) {
    tortoise = cluster;
    power *= 2;
  }
  return ChainEnd::kEnd;
}

template <class Visit>
ChainEnd FatTable::Walk(std::uint32_t first, std::uint32_t limit, Visit&& visit) {
  if (first == 0 || limit == 0) return first == 0 ? ChainEnd::kEnd : ChainEnd::kLimit;
  std::uint32_t tortoise = 0;
  std::uint64_t power = 1;
  std::uint64_t steps = 0;
  for (std::uint32_t c = first;; ++steps) {
    if (const ChainEnd e = Check(c, steps, tortoise, power); e != ChainEnd::kEnd) return e;
    const std::uint32_t next = Get(c);
    if (!visit(c, next)) return ChainEnd::kStopped;
    if (steps + 1 == limit) return ChainEnd::kLimit;
    if (IsEnd(next)) return ChainEnd::kEnd;
    if (next == 0) return ChainEnd::kFree;
    if (IsBad(next)) return ChainEnd::kBad;
    c = next;
  }
}

}  // namespace fat
