#pragma once
#include <string>
#include <vector>

namespace win {

// Starting other programs with an argument vector, byte for byte (file
// names that are not UTF-8 reach the program unchanged), never through a
// shell. argv[0] is a path or a name looked for on $PATH.

// Starts a program that lives on by itself (it is not our child, so it
// leaves no zombie). False when it could not be executed at all.
bool SpawnDetached(const std::vector<std::string>& argv, const std::string& directory);

// Runs a program to its end, with no input; `output` gets its standard
// output and error. Its exit status, or -1 when it could not be started or
// did not end within timeoutMs (it is then killed).
int RunToEnd(const std::vector<std::string>& argv, std::string& output, int timeoutMs);

}  // namespace win
