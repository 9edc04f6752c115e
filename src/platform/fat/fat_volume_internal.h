#pragma once
// Pieces of the volume shared by its implementation files.
#include <cstring>
#include <vector>

#include "platform/fat/fat_volume.h"
#include "platform/fat/long_name.h"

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

struct Volume::NewName {
  ShortName shortName{};
  std::string longName;  // "" when the 8.3 name is the whole name
  std::size_t EntryCount() const;
};

struct Volume::Dir {
  bool root = true;
  std::uint32_t firstCluster = 0;
  bool operator==(const Dir&) const = default;
};

struct Volume::Found {
  RawDirEntry raw;
  Slot slot;
  std::vector<Slot> longSlots;  // the long-name entries before it, if they belong to it
  std::string longName;         // what they spell ("" without them)
  bool damaged = false;         // a file or directory entry whose name is no FAT name
  std::string damagedLongName;  // what a long name refused as damaged spells, when it decodes

  // The name the entry goes by: its long name, else its 8.3 name (in the
  // lower case Windows NT and mtools mark for a base or extension).
  std::string Name() const { return longName.empty() ? DecodeName(raw.name, raw.ntFlags) : longName; }
  // The name messages give the entry: Name(), for a damaged entry its long
  // name when that is valid, else its 8.3 name with odd bytes escaped.
  std::string MessageName() const;
  // Fails as listing does on a damaged entry: kGeneralFailure with
  // Problem::kDamagedName, naming the entry in directory `dir`.
  [[noreturn]] void FailDamaged(const Path& dir) const;
  // How `name` names this entry (see name_lookup.cpp).
  enum class Match { kNone, kFolded, kLowerCaseShort, kExact };
  Match MatchOf(std::string_view name) const;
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
