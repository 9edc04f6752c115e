/*
 * Compares the host directory listing with a plain readdir pass over the same directory, entry by
 * entry, and checks that paths which cannot be listed raise a DOS error.
 */
#include "platform/dos/host_listing.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/attributes.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/dos_path.h"
#include "support/temp_dir.h"

namespace {

std::vector<std::string> ReaddirOrder(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  while (dirent* e = ::readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
  ::closedir(d);
  return names;
}

// A directory of many blocks of names, queried while it is still being
// read: every entry comes once, in the directory's own order, with its
// own status, whichever thread queried it.
TEST(HostListing, ALargeDirectoryListsEveryEntryOnceInItsOrder) {
  hvtest::TempDir dir;
  constexpr int kFiles = 3 * 4096 + 5;
  for (int i = 0; i < kFiles; ++i) dir.WriteFile("f" + std::to_string(i), std::string(std::size_t(i % 7), 'x'));
  dir.MakeDir("sub");
  dir.WriteFile("a:b\\c", "escaped");
  ASSERT_EQ(::symlink("f1", (dir / "link").c_str()), 0);
  // Taken only after the last entry is made, because adding a name may change the order in which
  // readdir returns the others.
  const std::vector<std::string> order = ReaddirOrder(dir.Path());

  const std::vector<dos::DirEntry> entries = dos::ListHostDirectory(dir.Path());
  ASSERT_EQ(entries.size(), order.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const dos::DirEntry& e = entries[i];
    // Host names go through DosNameOfHost first, as a:b\c holds characters that DOS paths use as
    // separators. The assertion stops at the first mismatch instead of reporting thousands of
    // shifted entries.
    ASSERT_EQ(e.name, dos::DosNameOfHost(order[i])) << i;
    const bool directory = order[i] == "sub";
    EXPECT_EQ((e.attr & dos::faDirectory) != 0, directory) << order[i];
    EXPECT_EQ(e.symlink, order[i] == "link") << order[i];
    // Only the numbered files start with f, so stoi is safe from the other names; f10, for
    // example, must have 10 % 7 = 3 bytes.
    if (order[i][0] == 'f') {
      EXPECT_EQ(e.size, std::stoi(order[i].substr(1)) % 7) << order[i];
    }
  }
}

TEST(HostListing, ADirectoryThatCannotBeOpenedIsADosError) {
  hvtest::TempDir dir;
  dir.WriteFile("file", "not a directory");
  // A missing path and a plain file fail for different reasons on the host, yet both must give
  // dePathNotFound.
  for (const std::string& path : {dir / "missing", dir / "file"}) {
    try {
      dos::ListHostDirectory(path);
      ADD_FAILURE() << path << " listed";
    } catch (const dos::EInOutError& e) {
      EXPECT_EQ(e.ErrorCode, dos::dePathNotFound) << path;
    }
  }
}

}  // namespace
