#pragma once
#include <string>
#include <string_view>

#include "platform/dos/file_system.h"

namespace dos {

// The one rule for program files: a name with the extension .exe, .com,
// .bat or .pif (letters in any case), or, on host drives, a regular file
// with execute permission. Every list, icon, launcher and browser asks here.

// Whether the last component of a name or path ends in a program extension.
bool HasProgramExtension(std::string_view name);
// Whether a listed entry is a program file (never a directory).
bool IsProgramEntry(const DirEntry& entry);
// Whether the DOS path names a program file: its extension alone decides
// for a file that does not exist (or a drive that is not ready).
bool IsProgramFile(const std::string& dosPath);

}  // namespace dos
