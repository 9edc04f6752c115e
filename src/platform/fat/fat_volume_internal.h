#pragma once
// Pieces of the volume shared by its implementation files.
#include <cstring>
#include <vector>

#include "platform/fat/fat_volume.h"

namespace fat {

inline constexpr std::uint32_t kEntriesPerSector = 512 / sizeof(RawDirEntry);

struct Volume::Mounted {
  VolumeLayout layout;
  FatTable fat;
  std::uint64_t changes;  // the device's change counter this state matches
  std::uint64_t mediaId;
};

// Where an entry lies: the sector and its index (0..15) in the sector.
struct Volume::Slot {
  std::uint32_t lba = 0;
  std::uint32_t index = 0;
  bool operator==(const Slot&) const = default;
};

struct Volume::Dir {
  bool root = true;
  std::uint32_t firstCluster = 0;
  bool operator==(const Dir&) const = default;
};

struct Volume::Found {
  RawDirEntry raw;
  Slot slot;
  std::vector<Slot> longName;  // the long-name entries before it, if they belong to it
  bool damaged = false;        // a file or directory entry whose name is no FAT name
};

// "." and "..".
inline bool IsDotEntry(const RawDirEntry& raw) {
  return std::memcmp(raw.name, kDotName.data(), 11) == 0 || std::memcmp(raw.name, kDotDotName.data(), 11) == 0;
}

// The clusters a file's size accounts for.
inline std::uint32_t ClustersFor(std::uint64_t bytes, std::uint32_t clusterBytes) {
  return std::uint32_t((bytes + clusterBytes - 1) / clusterBytes);
}

// "\A\B" for messages.
inline std::string PathText(const Path& path) {
  std::string s;
  for (const std::string& c : path) s += "\\" + c;
  return s.empty() ? "\\" : s;
}

}  // namespace fat
