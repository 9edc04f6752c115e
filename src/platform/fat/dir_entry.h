#pragma once
#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fat/little_endian.h"

namespace fat {

// Attribute bits of a directory entry.
enum : std::uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrVolumeLabel = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
  // Read-only, hidden, system and label together mark a long-name entry.
  kAttrLongName = 0x0F,
};

// Marks in the first byte of an entry's name.
inline constexpr std::uint8_t kEntryFree = 0x00;      // this and every later entry are unused
inline constexpr std::uint8_t kEntryDeleted = 0xE5;
inline constexpr std::uint8_t kEntryE5Escape = 0x05;  // a name that really begins with byte E5

// A short directory entry.
struct RawDirEntry {
  std::uint8_t name[11];       // 0x00 base name (8) and extension (3), space padded
  std::uint8_t attr;           // 0x0B
  std::uint8_t ntFlags;        // 0x0C lower-case flags of Windows NT; DOS writes 0
  std::uint8_t createTenths;   // 0x0D
  Le16 createTime;             // 0x0E
  Le16 createDate;             // 0x10
  Le16 accessDate;             // 0x12
  Le16 firstClusterHigh;       // 0x14 FAT32 only (see FirstCluster)
  Le16 time;                   // 0x16 last write time (DOS packed)
  Le16 date;                   // 0x18 last write date (DOS packed)
  Le16 firstCluster;           // 0x1A
  Le32 size;                   // 0x1C bytes
};
static_assert(sizeof(RawDirEntry) == 32);

// An entry's first cluster. FAT32 keeps the high 16 bits at 0x14, which
// FAT12 and FAT16 leave to other uses (OS/2 keeps extended attributes
// there): they are read and written on FAT32 only.
inline std::uint32_t FirstCluster(const RawDirEntry& e, int fatBits) {
  return e.firstCluster.get() | (fatBits == 32 ? std::uint32_t(e.firstClusterHigh.get()) << 16 : 0);
}
inline void SetFirstCluster(RawDirEntry& e, std::uint32_t cluster, int fatBits) {
  e.firstCluster.set(std::uint16_t(cluster));
  if (fatBits == 32) e.firstClusterHigh.set(std::uint16_t(cluster >> 16));
}

// A long-name entry (VFAT): 13 UTF-16 units of the name, stored before the
// short entry it belongs to (see long_name.h).
struct RawLongNameEntry {
  std::uint8_t ordinal;        // 0x00 sequence number; 0x40 marks the last (first stored)
  std::uint8_t name1[10];      // 0x01
  std::uint8_t attr;           // 0x0B always 0x0F
  std::uint8_t type;           // 0x0C
  std::uint8_t checksum;       // 0x0D of the short name it belongs to
  std::uint8_t name2[12];      // 0x0E
  Le16 firstCluster;           // 0x1A always 0
  std::uint8_t name3[4];       // 0x1C
};
static_assert(sizeof(RawLongNameEntry) == 32);

using ShortName = std::array<std::uint8_t, 11>;

// a-z in upper case, every other byte as it is (UTF-8 sequences unchanged):
// the case folding of FAT names.
inline char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

inline constexpr ShortName kDotName{'.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
inline constexpr ShortName kDotDotName{'.', '.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// "NAME.EXT" from a stored name (blanks dropped, no dot without extension,
// the E5 escape undone). Other bytes are kept exactly as stored.
// With `ntFlags` (an entry's byte 0x0C), a base (0x08) or extension (0x10)
// marked lower case is given in lower case.
std::string DecodeName(const std::uint8_t (&raw)[11], std::uint8_t ntFlags = 0);

inline constexpr std::uint8_t kNtLowerBase = 0x08;
inline constexpr std::uint8_t kNtLowerExtension = 0x10;

// The stored form a name is looked up by: split at the dot, a-z upper-cased.
// Nothing when the name is empty, "." or "..", is longer than 8.3 (a name
// is never cut to its first characters), or holds a byte a stored name
// cannot hold.
std::optional<ShortName> LookupName(std::string_view name);

// The stored form of a name given to a new entry: as LookupName, and only
// with the characters DOS allows in file names (letters, digits, bytes from
// 0x80 and ! # $ % & ' ( ) - @ ^ _ ` { } ~), not ending in a dot. Sets
// `error` to kPathNotFound for a name DOS cannot hold and kAccessDenied for
// a device name (CON, AUX, PRN, NUL, COM1-COM4, LPT1-LPT3, CLOCK$).
std::optional<ShortName> NewEntryName(std::string_view name, int& error);
bool IsDeviceName(const ShortName& name);

// Whether a stored name (not a label's) holds only what a FAT name may: no
// control characters, none of " * + , . / : ; < = > ? [ \ ] |, no leading
// blank. Any other entry is damaged and never becomes a path component.
bool IsValidStoredName(const std::uint8_t (&raw)[11]);
// A stored name for messages: as DecodeName, with every byte that is no
// name character (and "%") written as %XX.
std::string ShownName(const std::uint8_t (&raw)[11]);

// The one rule for volume labels, a format's and a new one alike: what
// keeps the first 11 bytes of `label` (what a label entry holds) from being
// stored as typed, as a sentence for a message naming the characters;
// empty when nothing does. A label holds what an 8.3 name holds (letters of
// either case, kept as typed, digits, ! # $ % & ' ( ) - @ ^ _ ` { } ~) and
// blanks, though not a leading one; not . " * + , / : ; < = > ? [ \ ] |,
// control characters, or characters outside ASCII (its bytes are read in
// the DOS code page, not as the host's UTF-8). A blank label is no label and
// no problem.
std::string LabelProblem(std::string_view label);
// Whether a label is no label at all: empty, or blanks in its first 11 bytes.
bool IsBlankLabel(std::string_view label);

// What the boot sector's label field holds on a disk without a label (the
// value DOS and Windows write there).
inline constexpr ShortName kNoLabel{'N', 'O', ' ', 'N', 'A', 'M', 'E', ' ', ' ', ' ', ' '};

// A volume label's stored form: the first 11 bytes as given, space padded.
// Nothing for a label that LabelProblem refuses.
std::optional<ShortName> LabelName(std::string_view label);

// Whether a stored name is `name` (letters compared without regard to case).
bool SameShortName(const std::uint8_t (&raw)[11], const ShortName& name);

// The long-name checksum of a short name.
std::uint8_t LongNameChecksum(const std::uint8_t (&raw)[11]);

// DOS packed date and time of a host timestamp (local time); times before
// 1980 give 1980-01-01 00:00.
struct DosStamp {
  std::uint16_t date;
  std::uint16_t time;
};
DosStamp StampOf(std::time_t t);

}  // namespace fat
