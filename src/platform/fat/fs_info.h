#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/fat/little_endian.h"

namespace fat {

// The FAT32 FSInfo sector (Microsoft's FAT specification, fatgen103): a
// hint of the free cluster count and of where to look for free clusters,
// between three signatures that tell it from any other sector.
struct RawFsInfo {
  Le32 leadSignature;                // 0x000 "RRaA"
  std::uint8_t reserved1[480];       // 0x004
  Le32 structSignature;              // 0x1E4 "rrAa"
  Le32 freeCount;                    // 0x1E8 FFFFFFFFh: unknown
  Le32 nextFree;                     // 0x1EC FFFFFFFFh: no hint
  std::uint8_t reserved2[12];        // 0x1F0
  Le32 trailSignature;               // 0x1FC 00 00 55 AA
};
static_assert(sizeof(RawFsInfo) == 512);

inline constexpr std::uint32_t kFsInfoUnknown = 0xFFFFFFFF;

// What an FSInfo sector says, each value checked against a volume of
// `clusterCount` clusters: a free count larger than the volume or a hint
// that is no cluster number is unknown.
struct FsInfoHints {
  std::optional<std::uint32_t> freeCount;
  std::optional<std::uint32_t> nextFree;
  bool operator==(const FsInfoHints&) const = default;
};

// The hints of a sector whose three signatures are right; nothing for any
// other sector (it is then no FSInfo, and is never written).
std::optional<FsInfoHints> ReadFsInfo(std::span<const std::uint8_t> sector, std::uint32_t clusterCount);
// A new FSInfo sector: the three signatures and the hints, zeros between.
std::array<std::uint8_t, 512> NewFsInfo(const FsInfoHints& hints);
// Puts the hints into an FSInfo sector (unknown ones as FFFFFFFFh), every
// other byte as it is.
void WriteFsInfo(std::span<std::uint8_t> sector, const FsInfoHints& hints);

}  // namespace fat
