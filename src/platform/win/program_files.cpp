/*
 * Finds the program's own files by trying its directory first and the installed directory second;
 * data files and helpers differ only in that second place.
 */
#include "platform/win/program_files.h"

#include <filesystem>

#include "platform/win/system_info.h"

#ifndef HV_INSTALLED_DATA_DIR
#define HV_INSTALLED_DATA_DIR "../share/holmvale"
#endif
#ifndef HV_INSTALLED_HELPER_DIR
#define HV_INSTALLED_HELPER_DIR "../libexec/holmvale"
#endif

namespace win {

namespace {

namespace fs = std::filesystem;

// The installed directory `relative` to the program's, spelt without "..".
fs::path Installed(const char* relative) { return (fs::path(ProgramDirectory()) / relative).lexically_normal(); }

// For a program in /usr/bin, an installedDir of "../share/x" becomes /usr/share/x. The error_code
// overloads make a place that cannot be examined count as missing instead of throwing.
std::string Find(const std::string& name, const char* installedDir) {
  const fs::path beside = fs::path(ProgramDirectory()) / name;
  std::error_code ec;
  if (fs::exists(beside, ec)) return beside.string();
  const fs::path installed = Installed(installedDir) / name;
  if (fs::exists(installed, ec)) return installed.string();
  return beside.string();
}

}  // namespace

std::string ProgramFile(const std::string& name) { return Find(name, HV_INSTALLED_DATA_DIR); }

std::string ProgramHelper(const std::string& name) { return Find(name, HV_INSTALLED_HELPER_DIR); }

// Only the data directory is tested; the helper directory plays no part.
bool RunsFromInstalledPrefix() {
  std::error_code ec;
  return fs::is_directory(Installed(HV_INSTALLED_DATA_DIR), ec);
}

}  // namespace win
