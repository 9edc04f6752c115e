#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/drive_table.h"

namespace hvtest {

// A fresh directory under the system's temp dir, removed with everything in
// it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

  // Fixture builders (paths relative to the directory; parents are made).
  std::string MakeDir(const std::string& rel) const;
  std::string WriteFile(const std::string& rel, const std::string& content) const;
  // Writes a file at an absolute path, making its parents.
  static void WriteTo(const std::string& hostPath, const std::string& content);
  // Pins a file's modification time (seconds since the epoch).
  void SetTime(const std::string& rel, std::int64_t seconds) const;

 private:
  std::string path_;
};

// A file's whole content; empty when it cannot be read.
std::string ReadFile(const std::string& hostPath);
// Whether anything stands at a host path (a link that leads nowhere counts).
bool Exists(const std::string& hostPath);
// The names in a host directory, sorted; empty when it cannot be read.
std::vector<std::string> SortedNames(const std::string& hostDir);

// A drive table with C: on `root` (and no other drives unless added).
dos::DriveTable TableWithC(const std::string& root);

}  // namespace hvtest
