#pragma once
#include <string>

// Asks the shell to open FileName with its default action, with Params as
// its parameters, DefaultDir as the working directory and ShowCmd as the
// window state; returns the shell's result (above 32: started). Callers
// do not report failures.
int ExecuteFile(const std::string& FileName, const std::string& Params, const std::string& DefaultDir, int ShowCmd);

// The Windows directory with a trailing backslash.
std::string WindowsDir();
