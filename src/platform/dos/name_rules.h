#pragma once
#include <string>
#include <string_view>

namespace dos {

// How a drive's file system treats names. Host drives keep names exactly as
// the file system has them (long, case preserved, case significant). FAT
// drives hold long names too (VFAT): names compare without regard to case
// and keep their case (a plain 8.3 name by the entry's case flags), and an
// 8.3 name in upper case is shown lower case. Every "same name?" and "how is it shown?" question
// goes through here, never through scattered case conditions.
struct NameRules {
  bool caseSensitive = true;   // two names differing only in case are two entries
  bool casePreserving = true;  // names keep the case they were given (else: folded)

  // Whether a and b name the same directory entry on this drive.
  bool SameName(std::string_view a, std::string_view b) const;
  // The key under which names compare equal on this drive (identity when
  // case-sensitive, upper case of A..Z otherwise).
  std::string Fold(std::string_view name) const;
  // The name (or DOS path) as lists and labels show it: unchanged on
  // case-sensitive drives; on the others each name in upper case that fits
  // 8.3 (FAT's plain short entries, the drive letter) in lower case (A..Z
  // only), any other name unchanged where the drive keeps case, and lower
  // case where it does not.
  std::string Display(std::string_view name) const;
};

inline constexpr NameRules kHostNameRules{true, true};
inline constexpr NameRules kFatNameRules{false, true};

// ASCII-only case changes: only the letters A to Z / a to z change, so
// bytes of UTF-8 sequences are never touched.
std::string LowerAscii(std::string_view s);
std::string UpperAscii(std::string_view s);
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

// DOS wildcard matching of one name against one mask. The name and the mask
// are each split at their last dot into name part and extension; the parts
// are matched separately: "?" matches one character (or nothing once the
// part is exhausted, as DOS pads names with blanks), "*" matches the rest of
// the part. "*.*" and "*" match every name, with or without a dot. Letters
// compare without regard to case: a mask is a filter on every drive.
bool MatchesMask(std::string_view name, std::string_view mask);
bool HasWildcards(std::string_view s);

// Names-list entries. A names list is a text of entries, each followed by
// one space; a directory's entry is its name in square brackets. Inside an
// entry, the characters that would break it (space, "%", "[", "]" and
// control characters) are written as %XX, so plain 8.3 names read the same
// as ever. These two are the only places that build or read an entry's name.
std::string NameToEntry(std::string_view name, bool isDirectory);
// The name an entry stands for: brackets (if any) removed, escapes decoded.
std::string EntryToName(std::string_view entry);
// Escaping alone, for callers that keep the brackets themselves.
std::string EscapeEntryName(std::string_view name);
std::string UnescapeEntryName(std::string_view text);

}  // namespace dos
