#pragma once
#include <string>
#include <string_view>

#include "platform/dos/name_rules.h"

namespace dos {

// Host names and DOS names. A host file system allows "\", ":" and the
// wildcards in names, and DOS gives each of them a meaning in a path. The
// DOS name of a host entry writes each of "\", ":", "*", "?" and the escape
// character "|" itself as "|" and two hex digits ("dir\file" is
// "dir|5Cfile"), so a host name is always exactly one DOS path component:
// it can never add, remove or climb one. Every other byte is kept as it is.
// "|" is a character FAT cannot hold, so a name carrying an escape is
// refused by a floppy rather than stored changed.
std::string DosNameOfHost(std::string_view hostName);
// Whether a host name's DOS name differs from it (holds a character above).
bool NeedsDosEscape(std::string_view hostName);
// The host name a DOS name stands for: the escapes above decoded, anything
// else kept. Raises dePathNotFound for a name no host entry can have
// (empty, ".", "..", holding "/" or NUL).
std::string HostNameOfDos(std::string_view dosName);
// A name or path as the user sees it: the escapes shown as the characters
// they stand for (for a host entry's name, its host name). Never used to
// build a DOS path.
std::string ShownName(std::string_view dosName);

// Whether name is exactly one path component: not empty, not "." or "..",
// without "\", "/", ":" or NUL.
bool IsSingleName(std::string_view name);

// DOS path text. Paths are "C:\dir\name"; "/" counts as "\".
// dir + "\" + name (no second "\" after a root "C:\"). The one way a tree
// operation builds the path of an entry it found: raises deAccessDenied,
// naming the entry, when name is not a single component.
std::string JoinName(std::string_view dir, std::string_view name);
// The last component ("C:\a\b.txt" gives "b.txt", "A:x" gives "x").
std::string NameOfPath(std::string_view path);
// Everything before the last component, its "\" kept ("C:\a\b" gives "C:\a\").
std::string ParentOfPath(std::string_view path);
// dir with exactly one trailing "\" added when it has none.
std::string WithBackslash(std::string_view dir);
std::string WithoutBackslash(std::string_view path);  // a root's "\" is kept
// The components below the root ("C:\" 0, "C:\a\b\" 2).
int PathDepth(std::string_view path);
// The drive a path names: 0 for "A:...", -1 when it names none.
int DriveIndexOf(std::string_view path);
// The path with its drive letter upper case.
std::string UpperDriveLetter(std::string path);

// The name rules of the drive a path is on (the current drive for a path
// without a letter; host rules for a drive that does not exist).
NameRules RulesOfPath(std::string_view path);
// The key under which paths compare equal: the drive letter always without
// regard to case, the rest as the drive's rules say.
std::string PathKey(std::string_view path);
// Whether two paths are the same text by their drive's rules (no file
// system access beyond the rules; trailing "\" significant).
bool SamePath(std::string_view a, std::string_view b);
// The same with the rules given (the drive letter still without regard to case).
bool SamePath(std::string_view a, std::string_view b, const NameRules& rules);

// The DOS name a rename takes from the typed name: the DOS name of the
// typed text without trailing blanks (labels show real names), the same on
// every drive: FAT drives hold long names and refuse the characters they
// cannot store. Empty when no drive can take it as one entry (empty, ".",
// "..", holding "/" or "\").
std::string TypedName(std::string_view typed);

}  // namespace dos
