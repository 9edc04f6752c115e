// Open files of a volume: reads, writes and size changes through the
// cluster chain, in the volume's write order.
#include <algorithm>
#include <cstring>

#include "platform/fat/fat_volume_internal.h"

namespace fat {

namespace {

// The most sectors one transfer moves (1 MB): whole clusters, and runs of
// clusters that lie one after the other, go to the device in one call.
constexpr std::uint32_t kMaxRunSectors = 2048;

// Calls fn(offset, lba, sectors) for the sectors holding bytes [from, to)
// of a file whose clusters are `chain`, in runs of sectors that follow one
// another on the disk; `offset` is the file offset of the run's first
// sector. Offsets are 64-bit: a run may end at 4 GB, past what 32 bits hold.
template <class F>
void ForEachRun(const VolumeLayout& l, const std::vector<std::uint32_t>& chain, std::uint64_t from,
                std::uint64_t to, F&& fn) {
  const std::uint32_t cb = l.ClusterBytes();
  const auto lbaOf = [&](std::uint64_t offset) {
    return l.ClusterLba(chain[offset / cb]) + std::uint32_t(offset % cb) / 512;
  };
  for (std::uint64_t s = from / 512 * 512; s < to;) {
    const std::uint32_t lba = lbaOf(s);
    std::uint32_t count = 1;
    while (s + std::uint64_t(count) * 512 < to && count < kMaxRunSectors && lbaOf(s + std::uint64_t(count) * 512) == lba + count)
      ++count;
    fn(s, lba, count);
    s += std::uint64_t(count) * 512;
  }
}

}  // namespace

void Volume::WriteFileData(const std::vector<std::uint32_t>& clusters, const std::uint8_t* data, std::uint32_t at,
                           std::uint32_t end, std::uint32_t oldSize) {
  const std::uint32_t from = std::min(at, oldSize);
  std::vector<std::uint8_t> run;
  ForEachRun(mounted_->layout, clusters, from, end, [&](std::uint64_t offset, std::uint32_t lba, std::uint32_t sectors) {
    const std::uint64_t runEnd = offset + std::uint64_t(sectors) * 512;
    if (data && offset >= at && runEnd <= end) {  // whole sectors of data: written as they are
      WriteSectors(lba, sectors, data + (offset - at));
      return;
    }
    run.assign(std::size_t(sectors) * 512, 0);
    // Only a run's first and last sector can hold old bytes that stay.
    for (std::uint32_t k : {0u, sectors - 1}) {
      const std::uint64_t s = offset + std::uint64_t(k) * 512;
      const bool covered = data && at <= s && s + 512 <= end;
      if (s >= oldSize || covered) continue;
      std::uint8_t* sector = run.data() + std::size_t(k) * 512;
      ReadSectors(lba + k, 1, sector);
      if (oldSize < s + 512) std::fill(sector + (oldSize - s), sector + 512, 0);
    }
    const std::uint64_t lo = std::max<std::uint64_t>(offset, at), hi = std::min<std::uint64_t>(runEnd, end);
    if (data && lo < hi) std::memcpy(run.data() + (lo - offset), data + (lo - at), hi - lo);
    WriteSectors(lba, sectors, run.data());
  });
}

void Volume::LinkClusters(const std::vector<std::uint32_t>& clusters, std::size_t had) {
  FatTable& fat = mounted_->fat;
  for (std::size_t i = had; i < clusters.size(); ++i)
    fat.Set(clusters[i], i + 1 < clusters.size() ? clusters[i + 1] : fat.EndOfChain());
  if (had > 0 && had < clusters.size()) fat.Set(clusters[had - 1], clusters[had]);
}

File::File(Volume& volume, std::uint32_t slotLba, std::uint32_t slotIndex, const ShortName& name, OpenMode mode,
           std::uint64_t mediaId, std::string path)
    : volume_(volume),
      slotLba_(slotLba),
      slotIndex_(slotIndex),
      name_(name),
      mode_(mode),
      mediaId_(mediaId),
      path_(std::move(path)) {}

File::~File() = default;

RawDirEntry File::Reload() {
  if (!open_) Fail(kFileNotOpen);
  volume_.Mount();
  // Another disk, or the entry gone or replaced: the handle no longer
  // names anything on this disk.
  if (volume_.device_.MediaId() != mediaId_) Fail(kGeneralFailure);
  RawDirEntry raw;
  volume_.ReadRaw({slotLba_, slotIndex_}, raw);
  if (raw.name[0] == kEntryDeleted || raw.name[0] == kEntryFree || !SameShortName(raw.name, name_) ||
      (raw.attr & (kAttrDirectory | kAttrVolumeLabel)))
    Fail(kGeneralFailure);
  return raw;
}

const std::vector<std::uint32_t>& File::Clusters(const RawDirEntry& raw, std::uint32_t count) {
  Volume::Mounted& m = *volume_.mounted_;
  const std::uint32_t first = volume_.ClusterOf(raw);
  const bool kept = chainMount_ == m.serial && chainVersion_ == m.fat.Version() &&
                    (chain_.empty() ? first == 0 : chain_[0] == first);
  if (!kept || chain_.size() != count) {
    if (kept && chain_.size() > count) {
      chain_.resize(count);
    } else {
      try {
        chain_ = m.fat.Chain(first, count);
      } catch (Error& e) {
        e.where = path_;
        throw;
      }
    }
    chainMount_ = m.serial;
    chainVersion_ = m.fat.Version();
  }
  return chain_;
}

void File::RequireClusters(const RawDirEntry& raw, std::size_t have, std::uint64_t bytes) const {
  if (have >= ClustersFor(bytes, volume_.mounted_->layout.ClusterBytes())) return;
  Error e(kGeneralFailure, Problem::kDamagedChain, path_, volume_.ClusterOf(raw));
  e.detail = "ends before the end of the file";
  throw e;
}

void File::KeepClusters(std::vector<std::uint32_t> chain) {
  chain_ = std::move(chain);
  chainMount_ = volume_.mounted_->serial;
  chainVersion_ = volume_.mounted_->fat.Version();
}

std::size_t File::Read(void* buffer, std::size_t n) {
  const bios::ImageLock::Guard hold = volume_.Hold(bios::LockMode::kShared);
  const RawDirEntry raw = Reload();
  const std::uint32_t size = raw.size.get();
  if (position_ >= size || n == 0) return 0;
  n = std::min<std::size_t>(n, size - position_);
  const VolumeLayout& l = volume_.mounted_->layout;
  const std::uint32_t cb = l.ClusterBytes();
  const std::vector<std::uint32_t>& chain = Clusters(raw, ClustersFor(size, cb));
  RequireClusters(raw, chain.size(), std::uint64_t(position_) + n);
  auto* out = static_cast<std::uint8_t*>(buffer);
  const std::uint64_t from = position_;
  const std::uint32_t end = position_ + std::uint32_t(n);
  std::vector<std::uint8_t> run;
  ForEachRun(l, chain, from, end, [&](std::uint64_t offset, std::uint32_t lba, std::uint32_t sectors) {
    const std::uint64_t runEnd = offset + std::uint64_t(sectors) * 512;
    if (offset >= from && runEnd <= end) {  // whole sectors: straight into the buffer
      volume_.ReadSectors(lba, sectors, out + (offset - from));
      return;
    }
    run.resize(std::size_t(sectors) * 512);
    volume_.ReadSectors(lba, sectors, run.data());
    const std::uint64_t lo = std::max(offset, from), hi = std::min<std::uint64_t>(runEnd, end);
    std::memcpy(out + (lo - from), run.data() + (lo - offset), hi - lo);
  });
  position_ = end;
  return n;
}

void File::Write(const void* buffer, std::size_t n) {
  if (mode_ == OpenMode::Read) Fail(kAccessDenied);
  if (n == 0) return;
  if (position_ + std::uint64_t(n) > kMaxFileSize) Fail(kDiskFull, Problem::kFileTooLarge, path_, kMaxFileSize);
  Resize(static_cast<const std::uint8_t*>(buffer), position_, std::uint32_t(n));
  position_ += std::uint32_t(n);
}

std::uint32_t File::Seek(std::uint64_t position) {
  if (!open_) Fail(kFileNotOpen);
  position_ = std::uint32_t(std::min<std::uint64_t>(position, kMaxFileSize));
  return position_;
}

std::uint32_t File::Size() {
  const bios::ImageLock::Guard hold = volume_.Hold(bios::LockMode::kShared);
  return Reload().size.get();
}

void File::SetStamp(DosStamp stamp) {
  stamp_ = stamp;
  volume_.Mutate([&] {
    RawDirEntry raw = Reload();
    raw.date.set(stamp.date);
    raw.time.set(stamp.time);
    volume_.WriteRaw({slotLba_, slotIndex_}, raw);
  });
}

void File::Close() { open_ = false; }

void File::Truncate() {
  if (mode_ == OpenMode::Read) Fail(kAccessDenied);
  // One hold for the size read and the change.
  const bios::ImageLock::Guard hold = volume_.Hold(bios::LockMode::kExclusive);
  const std::uint32_t size = Reload().size.get();
  if (position_ > size) Resize(nullptr, position_, 0);
  if (position_ >= size) return;
  volume_.Mutate([&] {
    RawDirEntry raw = Reload();
    Volume::Mounted& m = *volume_.mounted_;
    const std::uint32_t keep = ClustersFor(position_, m.layout.ClusterBytes());
    // Only the clusters the old size accounts for are the file's to free.
    const std::vector<std::uint32_t> chain = Clusters(raw, ClustersFor(raw.size.get(), m.layout.ClusterBytes()));
    // The entry first, so it never covers clusters the FAT frees.
    const DosStamp stamp = stamp_ ? *stamp_ : volume_.Now();
    raw.size.set(position_);
    if (keep == 0) SetFirstCluster(raw, 0, m.layout.fatBits);
    raw.time.set(stamp.time);
    raw.date.set(stamp.date);
    raw.attr |= kAttrArchive;
    volume_.WriteRaw({slotLba_, slotIndex_}, raw);
    if (keep < chain.size()) {
      if (keep > 0) m.fat.Set(chain[keep - 1], m.fat.EndOfChain());
      for (std::size_t i = keep; i < chain.size(); ++i) m.fat.Set(chain[i], 0);
      volume_.FlushFat();
    }
    KeepClusters(std::vector<std::uint32_t>(chain.begin(), chain.begin() + std::min<std::size_t>(keep, chain.size())));
  });
}

void File::Resize(const std::uint8_t* data, std::uint32_t at, std::uint32_t n) {
  volume_.Mutate([&] {
    RawDirEntry raw = Reload();
    Volume::Mounted& m = *volume_.mounted_;
    const VolumeLayout& l = m.layout;
    const std::uint32_t cb = l.ClusterBytes();
    const std::uint32_t oldSize = raw.size.get();
    const std::uint32_t end = at + n;
    const std::uint32_t newSize = std::max(oldSize, end);
    // The clusters the old size accounts for; a chain that runs on past them
    // (into another file's) is cut off where the file grows.
    std::vector<std::uint32_t> clusters = Clusters(raw, ClustersFor(oldSize, cb));
    RequireClusters(raw, clusters.size(), oldSize);
    const std::size_t had = clusters.size();
    const std::uint32_t needed = ClustersFor(newSize, cb);
    if (needed > had) {
      const std::vector<std::uint32_t> fresh = m.fat.FindFree(needed - std::uint32_t(had));
      clusters.insert(clusters.end(), fresh.begin(), fresh.end());
    }
    // 1. Data: from the old end (the gap reads as zeros) or from `at`, to
    // the end of what is written.
    volume_.WriteFileData(clusters, data, at, end, oldSize);
    // 2. The FAT, every copy.
    if (clusters.size() > had) {
      volume_.LinkClusters(clusters, had);
      volume_.FlushFat();
    }
    KeepClusters(clusters);
    // 3. The directory entry.
    const DosStamp stamp = stamp_ ? *stamp_ : volume_.Now();
    raw.size.set(newSize);
    if (volume_.ClusterOf(raw) == 0 && !clusters.empty()) SetFirstCluster(raw, clusters[0], l.fatBits);
    raw.time.set(stamp.time);
    raw.date.set(stamp.date);
    raw.attr |= kAttrArchive;
    volume_.WriteRaw({slotLba_, slotIndex_}, raw);
  });
}

}  // namespace fat
