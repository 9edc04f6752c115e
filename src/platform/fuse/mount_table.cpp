/*
 * Reads the process's mount table and answers what is mounted at a directory. MountsAt feeds the
 * text of /proc/self/mountinfo through ParseMountInfo and keeps the entries whose mount point
 * equals the given path as a string. That is why a caller first passes its directory through
 * MountPointPath, which builds the spelling the table uses.
 */
#include "platform/fuse/mount_table.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace hvfuse {

namespace {

// Mount tables escape blanks, tabs, newlines and backslashes in their
// fields as three octal digits after a backslash.
std::string Unescaped(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // Needs three characters after the backslash: "\040" becomes character 32, a blank, while a
    // shorter or non-octal tail is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string digits = field.substr(i + 1, 3);
      if (digits.find_first_not_of("01234567") == std::string::npos) {
        out += char(std::strtol(digits.c_str(), nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

}  // namespace

std::vector<MountEntry> ParseMountInfo(const std::string& text) {
  std::vector<MountEntry> entries;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // id parent major:minor root mount-point options [optional...] - type source super-options
    std::istringstream in(line);
    std::vector<std::string> f;
    for (std::string word; in >> word;) f.push_back(word);
    // The number of optional fields varies, so the separator is searched for from index 6, past
    // the six fixed fields; a mount point named "-" at index 4 cannot be taken for it.
    std::size_t dash = 6;
    while (dash < f.size() && f[dash] != "-") ++dash;
    if (f.size() < 5 || dash + 2 >= f.size()) continue;  // no type and source
    MountEntry e;
    e.mountPoint = Unescaped(f[4]);
    e.fsType = Unescaped(f[dash + 1]);
    e.source = Unescaped(f[dash + 2]);
    if (dash + 3 < f.size()) e.superOptions = Unescaped(f[dash + 3]);
    entries.push_back(std::move(e));
  }
  return entries;
}

std::vector<MountEntry> MountsAt(const std::string& dir) {
  std::ifstream file("/proc/self/mountinfo");
  std::ostringstream text;
  text << file.rdbuf();
  std::vector<MountEntry> at;
  for (MountEntry& e : ParseMountInfo(text.str()))
    if (e.mountPoint == dir) at.push_back(std::move(e));
  return at;
}

std::string MountPointPath(const std::string& dir) {
  std::string path = dir;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t slash = path.rfind('/');
  const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  char resolved[PATH_MAX];
  // With a parent that does not resolve, the path goes back unresolved, less its trailing slashes.
  if (!::realpath(parent.c_str(), resolved)) return path;
  const std::string base = resolved;
  if (name.empty() || name == ".") return base;
  return base == "/" ? "/" + name : base + "/" + name;
}

std::string OptionValue(const std::string& options, const std::string& name) {
  std::istringstream in(options);
  // The "=" is part of the comparison, so "user" does not match "user_id=1000".
  for (std::string item; std::getline(in, item, ',');)
    if (item.compare(0, name.size() + 1, name + "=") == 0) return item.substr(name.size() + 1);
  return {};
}

}  // namespace hvfuse
