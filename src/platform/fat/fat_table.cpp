#include "platform/fat/fat_table.h"

#include <algorithm>
#include <bit>
#include <string>

#include "platform/fat/fat_error.h"

namespace fat {

namespace {

// What a damaged chain's message says is wrong with it: `last` is the last
// cluster followed, `link` its entry.
std::string DamageText(ChainEnd end, std::uint32_t last, std::uint32_t link) {
  switch (end) {
    case ChainEnd::kLoop: return "leads back into itself";
    case ChainEnd::kOutside: return "leads to cluster " + std::to_string(link) + ", outside the volume";
    case ChainEnd::kFree: return "runs into cluster " + std::to_string(last) + ", which the FAT marks free";
    case ChainEnd::kBad: return "runs into cluster " + std::to_string(last) + ", which the FAT marks bad";
    default: return {};
  }
}

}  // namespace

FatTable::FatTable(const VolumeLayout& layout, BlockDevice& device)
    : layout_(layout), device_(device), bits_(layout.fatBits) {}

FatTable::Chunk& FatTable::Load(std::uint32_t index) {
  if (index == lastIndex_) return *last_;
  auto it = chunks_.find(index);
  if (it == chunks_.end()) {
    if (chunks_.size() >= kMaxChunks) MakeRoom();
    const std::uint32_t first = index * kChunkSectors;
    const std::uint32_t count = std::min(kChunkSectors, layout_.sectorsPerFat - first);
    Chunk chunk;
    chunk.bytes.resize(std::size_t(count) * 512);
    // The first copy that reads; without mirroring only the active one counts.
    std::uint8_t status = 0;
    const std::uint32_t copies = layout_.mirrored ? layout_.numFats : 1;
    for (std::uint32_t k = 0; k < copies; ++k) {
      const std::uint32_t copy = layout_.mirrored ? k : layout_.activeFat;
      status = device_.Read(layout_.fatStart + copy * layout_.sectorsPerFat + first, count, chunk.bytes.data());
      if (status == 0) break;
    }
    if (status != 0) Fail(ErrorOfBiosStatus(status, false));
    it = chunks_.emplace(index, std::move(chunk)).first;
  }
  it->second.lastUse = ++useClock_;
  lastIndex_ = index;
  last_ = &it->second;
  return it->second;
}

void FatTable::MakeRoom() {
  auto oldest = chunks_.begin();
  for (auto it = chunks_.begin(); it != chunks_.end(); ++it)
    if (it->second.lastUse < oldest->second.lastUse) oldest = it;
  WriteBack(oldest->first, oldest->second);
  if (oldest->first == lastIndex_) {
    lastIndex_ = UINT32_MAX;
    last_ = nullptr;
  }
  chunks_.erase(oldest);
}

void FatTable::WriteBack(std::uint32_t index, Chunk& chunk) {
  if (chunk.dirty == 0) return;
  if (beforeWrite_) beforeWrite_();
  const std::uint32_t copies = layout_.mirrored ? layout_.numFats : 1;
  // Runs of changed sectors, each written to every copy in one transfer.
  for (std::uint64_t rest = chunk.dirty; rest != 0;) {
    const std::uint32_t from = std::uint32_t(std::countr_zero(rest));
    const std::uint32_t count = std::uint32_t(std::countr_one(rest >> from));
    rest &= count == 64 ? 0 : ~(((std::uint64_t(1) << count) - 1) << from);
    const std::uint32_t sector = index * kChunkSectors + from;
    for (std::uint32_t k = 0; k < copies; ++k) {
      const std::uint32_t copy = layout_.mirrored ? k : layout_.activeFat;
      if (const std::uint8_t s = device_.Write(layout_.fatStart + copy * layout_.sectorsPerFat + sector, count,
                                               chunk.bytes.data() + std::size_t(from) * 512))
        Fail(ErrorOfBiosStatus(s, true));
    }
  }
  chunk.dirty = 0;
  --dirtyChunks_;
}

void FatTable::Flush() {
  if (dirtyChunks_ == 0) return;
  std::vector<std::uint32_t> dirty;
  for (const auto& [index, chunk] : chunks_)
    if (chunk.dirty) dirty.push_back(index);
  std::sort(dirty.begin(), dirty.end());
  for (std::uint32_t index : dirty) WriteBack(index, chunks_.at(index));
}

std::uint8_t* FatTable::EntryBytes(std::uint32_t cluster, std::uint32_t& chunkIndex, std::uint32_t& offset) {
  const std::uint64_t at = bits_ == 12 ? std::uint64_t(cluster) + cluster / 2 : std::uint64_t(cluster) * (bits_ / 8);
  constexpr std::uint32_t kChunkBytes = kChunkSectors * 512;
  chunkIndex = std::uint32_t(at / kChunkBytes);
  offset = std::uint32_t(at % kChunkBytes);
  return Load(chunkIndex).bytes.data() + offset;
}

std::uint32_t FatTable::Get(std::uint32_t cluster) {
  std::uint32_t index, offset;
  const std::uint8_t* p = EntryBytes(cluster, index, offset);
  switch (bits_) {
    case 12: {
      // FAT12 packs two entries into three bytes: an even cluster's entry is
      // the low 12 bits of the 16-bit word at n * 3 / 2, an odd one's the high 12.
      const std::uint32_t word = std::uint32_t(p[0] | p[1] << 8);
      return (cluster & 1) ? word >> 4 : word & 0xFFF;
    }
    case 16: return std::uint32_t(p[0] | p[1] << 8);
    default: return (std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                     std::uint32_t(p[3]) << 24) & 0x0FFFFFFF;
  }
}

void FatTable::Set(std::uint32_t cluster, std::uint32_t value) {
  const std::uint32_t old = Get(cluster);
  std::uint32_t index, offset;
  std::uint8_t* p = EntryBytes(cluster, index, offset);
  std::uint32_t bytes = 0;
  switch (bits_) {
    case 12: {
      std::uint32_t word = std::uint32_t(p[0] | p[1] << 8);
      word = (cluster & 1) ? (word & 0x000F) | (value & 0xFFF) << 4 : (word & 0xF000) | (value & 0xFFF);
      p[0] = std::uint8_t(word);
      p[1] = std::uint8_t(word >> 8);
      bytes = 2;
      break;
    }
    case 16:
      p[0] = std::uint8_t(value);
      p[1] = std::uint8_t(value >> 8);
      bytes = 2;
      break;
    default:
      // The top 4 bits of a FAT32 entry are reserved: kept as they are.
      p[0] = std::uint8_t(value);
      p[1] = std::uint8_t(value >> 8);
      p[2] = std::uint8_t(value >> 16);
      p[3] = std::uint8_t((p[3] & 0xF0) | ((value >> 24) & 0x0F));
      bytes = 4;
      break;
  }
  Chunk& chunk = *last_;
  if (chunk.dirty == 0) ++dirtyChunks_;
  chunk.dirty |= std::uint64_t(1) << (offset / 512);
  chunk.dirty |= std::uint64_t(1) << ((offset + bytes - 1) / 512);
  ++version_;
  if (!reserved_.empty()) reserved_.erase(cluster);
  value &= kEndMark[Width()];
  // A count that would leave its range was a hint that lied: unknown now.
  if (old == 0 && value != 0) {
    if (freeCount_ && *freeCount_ == 0) freeCount_.reset();
    if (freeCount_) --*freeCount_;
    nextFree_ = cluster;
  } else if (old != 0 && value == 0) {
    if (freeCount_ && *freeCount_ >= layout_.clusterCount) freeCount_.reset();
    if (freeCount_) ++*freeCount_;
    lowestMaybeFree_ = std::min(lowestMaybeFree_, cluster);
  }
}

std::vector<std::uint32_t> FatTable::Chain(std::uint32_t first, std::uint32_t limit) {
  std::vector<std::uint32_t> chain;
  std::uint32_t link = first;
  const ChainEnd end = Walk(first, limit, [&](std::uint32_t c, std::uint32_t next) {
    chain.push_back(c);
    link = next;
    return true;
  });
  bool loops = end == ChainEnd::kLoop;
  // A walk cut short by its limit may not have gone round a loop often
  // enough to see it: a cluster met twice says so.
  if (end == ChainEnd::kLimit && chain.size() > 1) {
    std::vector<std::uint32_t> sorted = chain;
    std::sort(sorted.begin(), sorted.end());
    loops = std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
  }
  if (loops || (end != ChainEnd::kEnd && end != ChainEnd::kLimit)) {
    Error e(kGeneralFailure, Problem::kDamagedChain, "", first);
    e.detail = chain.empty() ? "starts outside the volume"
                             : DamageText(loops ? ChainEnd::kLoop : end, chain.back(), link);
    throw e;
  }
  return chain;
}

std::uint32_t FatTable::CountFree() {
  if (!freeCount_) {
    std::uint32_t n = 0;
    for (std::uint32_t c = 2; c <= layout_.MaxCluster(); ++c) n += Get(c) == 0;
    freeCount_ = n;
    freeCounted_ = true;
  }
  return *freeCount_;
}

void FatTable::SeedHints(const FsInfoHints& hints) {
  freeCount_ = hints.freeCount;
  nextFree_ = hints.nextFree;
}

std::vector<std::uint32_t> FatTable::FindFree(std::uint32_t n) {
  std::vector<std::uint32_t> found;
  if (n == 0) return found;
  // Only a count of our own is believed here: an FSInfo hint that says too
  // little must not make a disk with room look full.
  if (freeCounted_ && *freeCount_ < std::uint64_t(n) + reserved_.size()) Fail(kDiskFull);
  const std::uint32_t max = layout_.MaxCluster();
  // Past the clusters just reserved rather than through them again; only
  // a look from the lowest cluster that may be free finds a new lowest.
  const bool fromReserved = !reserved_.empty();
  const bool fromHint = !fromReserved && bits_ == 32 && nextFree_;
  const bool fromLowest = !fromReserved && !fromHint;
  const std::uint32_t start = fromReserved ? reservedLast_ : fromHint ? *nextFree_ : lowestMaybeFree_;
  // From `start` to the last cluster, then from cluster 2 up to `start`.
  // Reserved clusters are free all the same: they count as such.
  std::uint32_t c = std::clamp<std::uint32_t>(start, 2, max);
  std::uint64_t free = 0;
  for (std::uint64_t looked = 0; found.size() < n && looked < layout_.clusterCount; ++looked) {
    if (Get(c) == 0) {
      if (free++ == 0 && fromLowest) lowestMaybeFree_ = c;
      if (reserved_.empty() || !reserved_.count(c)) found.push_back(c);
    }
    c = c == max ? 2 : c + 1;
  }
  // More free clusters than a hint says: it lied, and the count is unknown.
  if (!freeCounted_ && freeCount_ && free > *freeCount_) freeCount_.reset();
  if (found.size() < n) {
    // The whole volume was looked at: its free count is known now, whatever
    // a hint said.
    freeCount_ = std::uint32_t(free);
    freeCounted_ = true;
    Fail(kDiskFull);
  }
  return found;
}

void FatTable::Reserve(const std::vector<std::uint32_t>& clusters) {
  reserved_.insert(clusters.begin(), clusters.end());
  if (!clusters.empty()) reservedLast_ = clusters.back();
}

}  // namespace fat
