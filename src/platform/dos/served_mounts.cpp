/*
 * Keeps a table of mount directories by drive letter, translates paths both ways through it, and
 * prepares the private hand-out directory. One mutex guards the table, and lookups return copies,
 * which outlive the lock but may be out of date by the time they are used.
 */
#include "platform/dos/served_mounts.h"

#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/dos/base_directories.h"

namespace dos {

namespace {

// Built on first use, so it is ready even for calls made during static initialisation.
std::mutex& Guard() {
  static std::mutex m;
  return m;
}
std::map<char, std::string>& Mounts() {
  static std::map<char, std::string> mounts;
  return mounts;
}

}  // namespace

std::string PrivateHandOutDir(bool* runtime) {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  const bool inRuntime = dir && dir[0] == '/';
  if (runtime) *runtime = inRuntime;
  if (inRuntime) return std::string(dir) + "/holmvale";
  return BaseDirectory("XDG_CACHE_HOME", "/.cache").value_or("/tmp") + "/holmvale";
}

bool MakePrivateDir(const std::string& path) {
  // Starts past the leading slash: "/a/b/c" tries "/a", then "/a/b". Failures are ignored because
  // existing parents give one too; the check at the end decides.
  for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
    ::mkdir(path.substr(0, at).c_str(), 0700);
  ::mkdir(path.c_str(), 0700);
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::chmod(path.c_str(), 0700) == 0;
}

void SetServedMount(char letter, const std::string& dir) {
  const std::lock_guard<std::mutex> lock(Guard());
  Mounts()[letter] = dir;
}

void ClearServedMount(char letter) {
  const std::lock_guard<std::mutex> lock(Guard());
  Mounts().erase(letter);
}

std::optional<std::string> ServedMount(char letter) {
  const std::lock_guard<std::mutex> lock(Guard());
  const auto it = Mounts().find(letter);
  if (it == Mounts().end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> ServedPath(char letter, const RelPath& path) {
  // ServedMount takes the lock itself, and the mutex is not recursive, so it must not be held
  // here.
  std::optional<std::string> out = ServedMount(letter);
  if (!out) return std::nullopt;
  for (const std::string& part : path) *out += "/" + part;
  return out;
}

std::optional<char> ServedDriveOf(const std::string& hostPath, RelPath& inside) {
  const std::lock_guard<std::mutex> lock(Guard());
  for (const auto& [letter, dir] : Mounts()) {
    if (hostPath.compare(0, dir.size(), dir) != 0) continue;
    // Keeps a mount at "/m/a" from claiming "/m/ab".
    if (hostPath.size() > dir.size() && hostPath[dir.size()] != '/') continue;
    inside.clear();
    std::string part;
    for (std::size_t i = dir.size(); i <= hostPath.size(); ++i) {
      // Running one step past the end stores the last part too; empty parts are dropped, so
      // "/m/a//X/Y" gives X and Y.
      if (i == hostPath.size() || hostPath[i] == '/') {
        if (!part.empty()) inside.push_back(part);
        part.clear();
      } else {
        part += hostPath[i];
      }
    }
    return letter;
  }
  return std::nullopt;
}

}  // namespace dos
