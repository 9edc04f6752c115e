#pragma once
// Pieces of the volume shared by its implementation files.
#include <cstring>
#include <list>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/fat/fat_volume.h"
#include "platform/fat/fs_info.h"
#include "platform/fat/long_name.h"
#include "platform/fat/sector_cache.h"

namespace fat {

inline constexpr std::uint32_t kEntriesPerSector = 512 / sizeof(RawDirEntry);

// Where an entry lies: the sector and its index (0..15) in the sector.
struct Volume::Slot {
  std::uint32_t lba = 0;
  std::uint32_t index = 0;
  bool operator==(const Slot&) const = default;
};

struct Volume::NewName {
  ShortName shortName{};
  std::string longName;  // "" when the 8.3 name is the whole name
  std::uint8_t caseFlags = 0;  // of the 8.3 entry: its lower-case parts, without a long name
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
  std::uint32_t position = 0;   // the short entry's slot number in its directory
  bool damaged = false;         // a file or directory entry whose name is no FAT name
  std::string damagedLongName;  // what a long name refused as damaged spells, when it decodes

  // The name the entry goes by: its long name, else its 8.3 name (in the
  // lower case Windows NT and mtools mark for a base or extension; a label
  // has no such marks and keeps its case as stored).
  std::string Name() const {
    if (!longName.empty()) return longName;
    return DecodeName(raw.name, (raw.attr & kAttrVolumeLabel) ? 0 : raw.ntFlags);
  }
  // The name messages give the entry: Name(), for a damaged entry its long
  // name when that is valid, else its 8.3 name with odd bytes escaped.
  std::string MessageName() const;
  // Fails as listing does on a damaged entry: kGeneralFailure with
  // Problem::kDamagedName, naming the entry in directory `dir`.
  [[noreturn]] void FailDamaged(const Path& dir) const;
  // How a name names this entry (see name_lookup.cpp).
  enum class Match { kNone, kFolded, kLowerCaseShort, kExact };
  struct Query;
  Match MatchOf(const Query& query) const;
};

// The entries of a directory as they were read from its sectors, and from
// which of its sectors on they must be read again (writes mark it). The
// entries are indexed by name, so that looking a name up or choosing an
// alias does not go through them all.
struct Volume::ParsedDir {
  static constexpr std::uint32_t kUnchanged = UINT32_MAX;
  Dir dir;
  std::vector<std::uint32_t> sectors;                          // in directory order
  std::vector<std::pair<std::uint32_t, std::uint32_t>> byLba;  // (sector, its index), sorted
  std::vector<Found> entries;
  std::uint32_t changedFrom = kUnchanged;                      // the first slot changed
  // Made when first asked for (a listing needs none), then kept with the
  // entries: entry indices by name in upper case (A-Z only): the long
  // name, a damaged long name, the 8.3 name as DecodeName gives it; and the
  // 8.3 name of every entry (labels and "." included), upper case.
  bool indexed = false;
  std::unordered_multimap<std::string, std::uint32_t> byName;
  std::multiset<ShortName> shortNames;

  void SetSectors(std::vector<std::uint32_t> list);
  void MakeIndex();
  void Index(std::uint32_t k);
  void Append(Found f);
  // Drops entries[from] and all after it.
  void EraseFrom(std::size_t from);
  // In directory order, the indices of the entries `name` may name: all
  // that it names by the rules of Found::MatchOf, and perhaps a few more
  // (the index made first).
  std::vector<std::uint32_t> Candidates(std::string_view name) const;
  // The names an entry is indexed by.
  static std::vector<std::string> NameKeys(const Found& f);
};

struct Volume::Mounted {
  Mounted(const VolumeLayout& l, BlockDevice& device, std::uint64_t changes, std::uint64_t mediaId,
          std::uint64_t serial)
      : layout(l), fat(l, device), changes(changes), mediaId(mediaId), serial(serial) {}
  VolumeLayout layout;
  FatTable fat;
  std::uint64_t changes;  // the device's change counter this state matches
  std::uint64_t mediaId;
  std::uint64_t serial;   // different for every mount of the volume object
  // FAT32: the FSInfo sector as read, when its signatures make it one (it
  // is never written otherwise), and the hints it holds on the disk now.
  std::vector<std::uint8_t> fsInfo;
  FsInfoHints fsInfoOnDisk;
  // Directory sectors (and the few others read one at a time): 4 MB at most.
  SectorCache sectors{8192};
  // The directories read last, the latest first.
  std::list<ParsedDir> parsed;
};

inline constexpr std::size_t kParsedDirs = 8;

// A name looked for, with what each comparison needs of it worked out once
// rather than once for every entry.
struct Volume::Found::Query {
  explicit Query(std::string_view n);
  std::string_view name;
  std::optional<ShortName> stored;  // LookupName(name)
  bool upper;                       // name holds an upper-case letter
};

// A new short entry, its first cluster in both halves (on FAT12 and FAT16
// the high one is 0).
inline RawDirEntry NewRawEntry(const ShortName& name, std::uint8_t attr, DosStamp stamp, std::uint32_t cluster) {
  RawDirEntry e{};
  std::memcpy(e.name, name.data(), name.size());
  e.attr = attr;
  e.time.set(stamp.time);
  e.date.set(stamp.date);
  SetFirstCluster(e, cluster, 32);
  return e;
}

inline Path ParentOf(const Path& path) { return Path(path.begin(), path.end() - 1); }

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
