#pragma once
#include <cstdint>
#include <string>

namespace win {

// GetVersion: the low byte is the major version, the next byte the minor
// version. 3.10 unless the platform settings (platform.conf in the config
// directory, a line "windows-version = 3.95") or SetReportedVersion say
// otherwise.
std::uint32_t GetVersion();
void SetReportedVersion(int major, int minor);

// GetFreeSpace: free memory in bytes (MemAvailable of /proc/meminfo).
std::uint64_t GetFreeSpace(unsigned flags = 0);
// GetFreeSystemResources: percent free, the lower of free memory and free
// file descriptors.
int GetFreeSystemResources(unsigned type = 0);
// The percentages from /proc/meminfo's text and descriptor counts.
int FreeResourcesPercent(const std::string& meminfo, std::uint64_t openFds, std::uint64_t fdLimit);
std::uint64_t MemAvailableBytes(const std::string& meminfo);

// GetWindowsDirectory: $XDG_DATA_HOME/holmvale/windows (created when
// missing) as a DOS path, without a trailing backslash; the host path too.
std::string GetWindowsDirectory();
std::string WindowsDirectoryHost();

// The directory holding the program file (host path, no trailing slash).
// Tests may point it elsewhere.
std::string ProgramDirectory();
void SetProgramDirectory(const std::string& hostDir);

}  // namespace win
