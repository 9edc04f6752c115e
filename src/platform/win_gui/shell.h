#pragma once
#include <QIcon>
#include <string>
#include <vector>

namespace win {

// Window states of ShellExecute.
enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOW = 5 };

// ShellExecute and FindExecutable results: above 32 means started (found).
enum : int {
  SE_ERR_FNF = 2,         // file not found
  SE_ERR_PNF = 3,         // path not found
  SE_ERR_NOASSOC = 31,    // no program is associated with the document
  SE_STARTED = 33,
};

// Whether a file is a program file: an extension of .exe, .com, .bat or
// .pif, or (on a host drive) a regular file with execute permission.
bool IsProgramFile(const std::string& dosPath);

// The shell's "open" (or "print") of a file given as a DOS path, or a name
// relative to defaultDir (then the current directory). A program file is
// run with params as its arguments. A document is opened by the class
// store (the registration database): its extension's own
// shell\<verb>\command, else its class's; the desktop's default
// application only for an extension the store never knew. "print" uses
// the store alone and fails (SE_ERR_NOASSOC) where it has no print
// command. The aliases "NotePad.exe" and "Write.exe" stand for the
// desktop's text editor and word processor. Everything is started with an
// argument vector, never through a shell; params are split at blanks
// (double quotes group) and an association's "%1" is the file as one
// argument. The start goes through the modal seam, so tests record it.
int ShellExecute(const std::string& operation, const std::string& fileName, const std::string& params,
                 const std::string& defaultDir, int showCmd);

// The program that opens fileName (found in directory, then the current
// directory), by the same rules as ShellExecute's "open"; a program named
// with no file of that name is looked for on the search path (trailing
// spaces ignored). Above 32 with the program's path in `program`; else
// SE_ERR_FNF (no such file, or its associated program is missing) or
// SE_ERR_NOASSOC.
int FindExecutable(const std::string& fileName, const std::string& directory, std::string& program);

// The first icon of a program: the icon of the desktop application that
// runs it (the same file, else the same name); a null icon when there is none.
QIcon ExtractIcon(const std::string& program, int index = 0);

// Splits a parameter text at blanks; double quotes group, no other meaning.
std::vector<std::string> SplitParams(const std::string& params);

}  // namespace win
