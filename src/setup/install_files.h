#pragma once
#include <cstddef>
#include <functional>
#include <string>

// The installer's file work, on DOS paths through the process's DOS services.

// The size of one block of a file copy.
inline constexpr std::size_t kCopyBlockSize = 8192;

// Whether Path names an existing directory, or is a drive alone ("D:", or
// its root "D:\") whose disk is ready. Path is taken literally: wildcard
// characters are part of the name, never a pattern.
bool InstallDirectoryExists(const std::string& Path);

// Whether two DOS paths name the same directory: the same host directory
// where both are on host drives (so "..", links and other spellings are
// seen through), else the same full path by the drive's name rules.
bool SameDirectory(const std::string& A, const std::string& B);

// Copies the file F into T (a directory, or the target file's name; a
// drive alone means its root) in blocks of kCopyBlockSize bytes, calling
// between blocks `betweenBlocks` (the application's processing of pending
// messages). An existing target is replaced. The copy is written under a
// temporary name in the target's directory and renamed into place only
// when it is complete, so a copy that fails leaves no partial target and
// an existing one as it was. The copy keeps neither the source's date and
// time nor its DOS attributes; on host drives it is executable where the
// source is. Errors raise dos::EInOutError ("Cannot open file F",
// "Cannot create file X", or the failing operation's own).
void CopyOneFile(const std::string& F, const std::string& T, const std::function<void()>& betweenBlocks);
