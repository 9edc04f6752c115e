#pragma once
// VFAT long names: which names need them, the 8.3 alias they get, and their
// directory entries (Microsoft's FAT documentation, "FAT Long Directory
// Entries"; the same rules Linux vfat and mtools follow).
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fat/dir_entry.h"

namespace fat {

// Characters of one long-name entry (5 + 6 + 2 UTF-16 units).
inline constexpr std::size_t kLongNameUnits = 13;
// The longest long name, in UTF-16 units.
inline constexpr std::size_t kMaxLongName = 255;
// The most long-name entries one name takes.
inline constexpr std::size_t kMaxLongNameEntries = (kMaxLongName + kLongNameUnits - 1) / kLongNameUnits;

// Whether a name can be a long name: valid UTF-8, at most 255 UTF-16
// units, not "." or "..", no control characters, none of " * / : < > ? \ |,
// not ending in a blank or a dot (other systems drop those silently).
bool IsValidLongName(std::string_view name);
// The UTF-16 units of a name written as a long name; nullopt when the
// name is not valid UTF-8 (it cannot be a long name at all).
std::optional<std::size_t> LongNameUnits(std::string_view name);

// ASCII-only case-insensitive equality (letters A-Z/a-z only, so UTF-8
// sequences compare exactly), the way names compare on a FAT volume.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// How a name is stored: as an 8.3 entry alone when it is a valid DOS name
// of ASCII characters whose base and extension are each in one case (upper
// or lower: it is stored upper case, with Windows NT's flags for a part in
// lower case), otherwise as long-name entries before an 8.3 alias. (A
// device name fits 8.3 and is refused as such.)
bool NeedsLongName(std::string_view name);

// The case flags of an 8.3 entry that keep `name`'s case (kNtLowerBase,
// kNtLowerExtension: a part without letters counts as upper case);
// nothing when the base or the extension mixes cases, which only a long
// name keeps. The flags are all an 8.3 name keeps of its case: Linux vfat,
// mtools and Windows NT write and read them so.
std::optional<std::uint8_t> CaseFlagsOf(std::string_view name);

// The alias of a long name among the short names a directory holds
// (those `taken` says are): the name upper-cased with blanks and leading dots dropped,
// characters 8.3 names cannot hold (and every non-ASCII character) as "_",
// base cut to 8 and extension to 3. When that changed more than the case, or
// the result is taken, a numeric tail "~N" replaces the end of the base
// (NAME~1.EXT, NAME~2.EXT, ..., NAM~10.EXT). Nothing when no alias is free.
std::optional<ShortName> MakeAlias(std::string_view longName, const std::function<bool(const ShortName&)>& taken);

// The long-name entries of `name` for the short entry whose name has
// `checksum`, in the order they are stored (the last part first, with the
// 0x40 mark). `name` must be a valid long name.
std::vector<RawLongNameEntry> LongNameEntries(std::string_view name, std::uint8_t checksum);

// The name a run of long-name entries (in stored order) spells; nothing
// when its characters are no valid UTF-16.
std::optional<std::string> DecodeLongName(const std::vector<RawLongNameEntry>& run);

}  // namespace fat
