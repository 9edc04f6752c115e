/*
 * Builds throwaway directories for tests and reads host files back for comparison. The constructor
 * fixes the root path, the builders join their relative names to it, and the destructor deletes
 * the tree, so paths handed out die with the object. ReadFile and SortedNames answer an unreadable
 * path with an empty result instead of throwing.
 */
#include "support/temp_dir.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace hvtest {

TempDir::TempDir() {
  // mkdtemp replaces the six X's in place, so it needs this writable string, which afterwards
  // holds the real path.
  std::string tmpl = (std::filesystem::temp_directory_path() / "hvtest-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Read-only directories left by a test must not stop the clean-up.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Both is_directory and permissions follow links, so without the symlink test a link's target
    // outside the tree would have its mode changed. Adding the rights here, before the increment,
    // lets the iterator descend into the directory.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::MakeDir(const std::string& rel) const {
  const std::string p = path_ + "/" + rel;
  std::filesystem::create_directories(p);
  return p;
}

std::string TempDir::WriteFile(const std::string& rel, const std::string& content) const {
  const std::string p = path_ + "/" + rel;
  WriteTo(p, content);
  return p;
}

void TempDir::WriteTo(const std::string& hostPath, const std::string& content) {
  const std::filesystem::path p(hostPath);
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
}

void TempDir::SetTime(const std::string& rel, std::int64_t seconds) const {
  const std::string p = path_ + "/" + rel;
  // The pair is access time, then modification time; NOFOLLOW stamps a link itself, not its
  // target.
  const struct timespec times[2] = {{time_t(seconds), 0}, {time_t(seconds), 0}};
  ::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

std::string ReadFile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool Exists(const std::string& hostPath) {
  struct stat st;
  return ::lstat(hostPath.c_str(), &st) == 0;
}

std::vector<std::string> SortedNames(const std::string& hostDir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(hostDir, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  // Directory order is unspecified; this sort is by byte value, so "B" comes before "a".
  std::sort(names.begin(), names.end());
  return names;
}

dos::DriveTable TableWithC(const std::string& root) {
  dos::DriveTable t;
  dos::DriveConfig c;
  c.letter = 'C';
  c.kind = dos::DriveKind::Fixed;
  c.hostRoot = root;
  t.Add(c);
  return t;
}

}  // namespace hvtest
