/*
 * Recognizes, builds and updates FAT32 FSInfo sectors as plain 512-byte buffers, leaving disk
 * access to the caller.
 */
#include "platform/fat/fs_info.h"

#include <cstring>

namespace fat {

namespace {

constexpr std::uint32_t kLeadSignature = 0x41615252;    // "RRaA"
constexpr std::uint32_t kStructSignature = 0x61417272;  // "rrAa"
constexpr std::uint32_t kTrailSignature = 0xAA550000;

}  // namespace

std::optional<FsInfoHints> ReadFsInfo(std::span<const std::uint8_t> sector, std::uint32_t clusterCount) {
  if (sector.size() < sizeof(RawFsInfo)) return std::nullopt;
  RawFsInfo f;
  std::memcpy(&f, sector.data(), sizeof f);
  if (f.leadSignature.get() != kLeadSignature || f.structSignature.get() != kStructSignature ||
      f.trailSignature.get() != kTrailSignature)
    return std::nullopt;
  FsInfoHints hints;
  // Each value is judged alone, so a bad one does not discard the other. With 1000 clusters, a
  // free count up to 1000 and a next cluster from 2 to 1001 are kept.
  if (f.freeCount.get() <= clusterCount) hints.freeCount = f.freeCount.get();
  if (f.nextFree.get() >= 2 && f.nextFree.get() <= clusterCount + 1) hints.nextFree = f.nextFree.get();
  return hints;
}

std::array<std::uint8_t, 512> NewFsInfo(const FsInfoHints& hints) {
  RawFsInfo f{};
  f.leadSignature.set(kLeadSignature);
  f.structSignature.set(kStructSignature);
  f.trailSignature.set(kTrailSignature);
  std::array<std::uint8_t, 512> sector;
  std::memcpy(sector.data(), &f, sizeof f);
  // Comes after the copy, because WriteFsInfo reads the record back from the sector first.
  WriteFsInfo(sector, hints);
  return sector;
}

void WriteFsInfo(std::span<std::uint8_t> sector, const FsInfoHints& hints) {
  // The sector must hold at least 512 bytes; neither this nor the signatures are checked here.
  RawFsInfo f;
  std::memcpy(&f, sector.data(), sizeof f);
  f.freeCount.set(hints.freeCount.value_or(kFsInfoUnknown));
  f.nextFree.set(hints.nextFree.value_or(kFsInfoUnknown));
  std::memcpy(sector.data(), &f, sizeof f);
}

}  // namespace fat
