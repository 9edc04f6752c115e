#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/name_rules.h"
#include "platform/dos/packed_time.h"

// The glyph a file list shows before an entry.
enum class TGlyphKind : std::uint8_t {
  gkNone,
  gkFolder,      // directories
  gkExecutable,  // program files
  gkUnknown,     // other files
};

// One entry of a file list: what the ordering and the painting need.
struct TFileInfo {
  TGlyphKind Glyph = TGlyphKind::gkNone;
  bool Directory = false;
  std::uint16_t ExtAt = 0;       // where Ext begins in Name (Name's length without one)
  dos::PackedDateTime Time = 0;  // DOS packed local date and time (the details view)
  std::int64_t MtimeNs = 0;      // full-precision time, the date order's key
  std::int64_t Size = 0;         // bytes, 64-bit
  std::string Name;              // as the list shows it (lower case on FAT drives only)
  // From the last "." of Name to its end (see ExtensionOf); "" without one.
  // Kept as a place in Name: a list of a million entries holds no second
  // string for each.
  std::string_view Ext() const { return std::string_view(Name).substr(ExtAt); }
};

// An entry and its text: the names-list entry of Name ("[" name "]" for a
// directory, special characters escaped).
struct TListEntry {
  std::string Text;
  TFileInfo Info;
};

// The name order: letters compare without regard to case, everything else
// by byte value; 0 when equal.
int CompareNames(std::string_view a, std::string_view b);

// The extension of a name: from its last "." (when no ":" or "\" follows
// it) to the end, the dot included.
std::string ExtensionOf(std::string_view name);

// Puts entries, given in the order the directory search found them, into
// list order. The order is exactly the one that placing each entry in turn
// by binary search within its range (directories or files) gives, with an
// entry comparing equal to placed ones going before them:
//  - list order 0 (directories first): directories by name, then files by
//    the sort key; 1 (files first): files by the sort key, then directories
//    by name; 2 (mixed): with sort key 0 everything by name, interleaved;
//    with any other key as directories first;
//  - sort key 0 name, 1 date (newest first), 2 type (extension, then name),
//    3 size (largest first); directories always by name;
//  - among equal keys the entry found later stands first.
// O(n log n); the list of 100,000 entries it serves is ordered in
// milliseconds, where placing entries one by one would move memory n² times.
// sortKey is a TSortKey and listOrder a TListOrder (settings/preferences.h).
void OrderEntries(std::vector<TListEntry>& found, int sortKey, int listOrder);

// Reads the directory dir (a full DOS path, "C:\dir"; the process's
// current directory is neither used nor changed) for a file list: for
// each mask of `masks` (separated by ";"), in order, the non-directory
// entries that mask matches (an entry matched by two masks is listed
// twice); then every directory ("." and ".." excepted), whatever the
// masks. attrMask is the DOS attribute mask (hidden and system entries
// only when their bits are in it). Names are shown by the rules of dir's
// drive. The result is in list order. readError, when given, receives the
// DOS error that kept the directory from being read (0 when it was read).
std::vector<TListEntry> ReadDirectory(const std::string& dir, int attrMask, std::string_view masks, int sortKey,
                                      int listOrder, int* readError = nullptr);

// The entry for a directory search result on a drive with these rules;
// executable tells a host file with execute permission (a program file
// whatever its extension).
TListEntry MakeEntry(std::string foundName, std::uint8_t attr, std::int64_t size, dos::PackedDateTime time,
                     std::int64_t mtimeNs, const dos::NameRules& rules, bool executable = false);
