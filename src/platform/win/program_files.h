#pragma once
#include <string>

namespace win {

// Where the programs find their own files. In a build tree, and in a
// directory the installer filled, everything sits beside the program file.
// Installed into a prefix (/usr, /usr/local), the programs are in bin/, their
// read-only files (the help file) in share/holmvale/ and the programs that
// only they start in libexec/holmvale/: the install rules hand the two
// directories, relative to bin/, to this file's build.

// The host path of the program's read-only file `name`: beside the program
// file when it is there, else in the installed data directory when it is
// there; beside the program when neither holds it, so that what reports it
// missing names the first place looked.
std::string ProgramFile(const std::string& name);

// The same for a helper program: beside the program file, else in the
// installed helper directory.
std::string ProgramHelper(const std::string& name);

// Whether the program runs from an installed prefix: its directory is then
// the system's program directory, next to the installed data directory.
bool RunsFromInstalledPrefix();

}  // namespace win
