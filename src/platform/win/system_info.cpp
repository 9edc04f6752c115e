/*
 * Answers the version, free memory, resource and directory queries from the host: /proc, the
 * process limits, the platform settings file and the data directory. The figures are read afresh
 * on each call and nothing is cached. The only state is two process-wide overrides, for the
 * version and the program directory, which win over what the host says once set. The parsing and
 * percentage steps take text and counts as arguments, so they can run without the live system.
 */
#include "platform/win/system_info.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/dos/base_directories.h"
#include "platform/dos/dos_system.h"

namespace win {

namespace {

std::optional<std::uint32_t>& VersionOverride() {
  static std::optional<std::uint32_t> v;
  return v;
}

std::string& ProgramDirOverride() {
  static std::string dir;
  return dir;
}

// Major goes in the low byte and minor in the next, so 3.10 packs to 0x0A03.
std::uint32_t Pack(int major, int minor) { return std::uint32_t(major & 0xFF) | std::uint32_t(minor & 0xFF) << 8; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::uint64_t MemInfoField(const std::string& meminfo, const std::string& key) {
  std::istringstream in(meminfo);
  std::string line;
  while (std::getline(in, line)) {
    // The colon is part of the match, so a key that merely begins a longer field name does not
    // match it.
    if (line.rfind(key + ":", 0) != 0) continue;
    std::istringstream f(line.substr(key.size() + 1));
    std::uint64_t kb = 0;
    f >> kb;
    // The field is in units of 1024 bytes: a line reading 2048 kB returns 2097152.
    return kb * 1024;
  }
  return 0;
}

std::uint64_t CountOpenFds() {
  std::uint64_t n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    // The names skipped are the directory's own dot entries; the descriptor opendir holds for this
    // listing is counted too.
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') ++n;
    ::closedir(d);
  }
  return n;
}

}  // namespace

std::uint32_t GetVersion() {
  if (VersionOverride()) return *VersionOverride();
  std::istringstream in(ReadFile(dos::PlatformConfigDir() + "/platform.conf"));
  std::string line;
  while (std::getline(in, line)) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    key.erase(key.find_last_not_of(" \t") + 1);
    if (key != "windows-version") continue;
    int major = 0, minor = 0;
    char dot = 0;
    std::istringstream v(line.substr(eq + 1));
    // A value that does not parse as number, dot, number is passed over and the search goes on,
    // ending at 3.10 if no later line fits.
    if (v >> major >> dot >> minor && dot == '.') return Pack(major, minor);
  }
  return Pack(3, 10);
}

void SetReportedVersion(int major, int minor) { VersionOverride() = Pack(major, minor); }

std::uint64_t MemAvailableBytes(const std::string& meminfo) { return MemInfoField(meminfo, "MemAvailable"); }

std::uint64_t GetFreeSpace(unsigned) { return MemAvailableBytes(ReadFile("/proc/meminfo")); }

// An unknown total or a zero limit counts as 100 percent, so it never lowers the result. With 2000
// of 8000 kB available and 256 of 1024 descriptors open, the parts are 25 and 75 and the answer is
// 25. Capping openFds at the limit keeps the unsigned subtraction from wrapping.
int FreeResourcesPercent(const std::string& meminfo, std::uint64_t openFds, std::uint64_t fdLimit) {
  const std::uint64_t total = MemInfoField(meminfo, "MemTotal"), avail = MemAvailableBytes(meminfo);
  const int mem = total ? int(avail * 100 / total) : 100;
  const int fds = fdLimit ? int((fdLimit - std::min(openFds, fdLimit)) * 100 / fdLimit) : 100;
  return std::min(mem, fds);
}

int GetFreeSystemResources(unsigned) {
  struct rlimit rl {};
  ::getrlimit(RLIMIT_NOFILE, &rl);
  // No limit is passed on as 0, which FreeResourcesPercent takes as all descriptors free.
  const std::uint64_t limit = rl.rlim_cur == RLIM_INFINITY ? 0 : rl.rlim_cur;
  return FreeResourcesPercent(ReadFile("/proc/meminfo"), CountOpenFds(), limit);
}

std::string WindowsDirectoryHost() {
  const std::string dir = dos::DataHome().value_or("/tmp") + "/holmvale/windows";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return dir;
}

std::string GetWindowsDirectory() {
  const std::string host = WindowsDirectoryHost();
  // Falls back to the host path when the directory has no DOS path.
  return dos::System().DosPathOfHost(host).value_or(host);
}

std::string ProgramDirectory() {
  // An empty override means none is set, so SetProgramDirectory with empty text brings back the
  // directory of the running executable.
  if (!ProgramDirOverride().empty()) return ProgramDirOverride();
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

void SetProgramDirectory(const std::string& hostDir) { ProgramDirOverride() = hostDir; }

}  // namespace win
