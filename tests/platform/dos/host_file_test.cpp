#include "platform/dos/host_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using dos::CreateNewHostFile;
using dos::HostReplacement;
using hvtest::Exists;
using hvtest::ReadFile;
using hvtest::TempDir;

// A new file is made only where nothing stands: not over a file, and not
// through a link, even one that leads nowhere yet.
TEST(HostFile, NewFileNeverReplacesOrFollowsAnything) {
  TempDir dir;
  ASSERT_EQ(CreateNewHostFile(dir / "blank", 1440), 0);
  EXPECT_EQ(ReadFile(dir / "blank"), std::string(1440, '\0'));

  dir.WriteFile("kept", "old");
  EXPECT_EQ(CreateNewHostFile(dir / "kept", 10), EEXIST);
  EXPECT_EQ(ReadFile(dir / "kept"), "old");

  fs::create_symlink(dir / "elsewhere", dir / "link");
  EXPECT_EQ(CreateNewHostFile(dir / "link", 10), EEXIST);
  EXPECT_FALSE(Exists(dir / "elsewhere"));

  EXPECT_EQ(CreateNewHostFile(dir / "missing/blank", 10), ENOENT);
}

// The target keeps its old contents until Commit; a file or link at the
// target's name + ".new" is the user's and stays as it is; an abandoned
// replacement leaves nothing behind.
TEST(HostFile, ReplacementTakesThePlaceOnlyOnCommit) {
  TempDir dir;
  const std::string target = dir.WriteFile("store", "old");
  dir.WriteFile("outside", "theirs");
  fs::create_symlink(dir / "outside", target + ".new");

  {
    HostReplacement file;
    ASSERT_EQ(file.Begin(target), 0);
    ASSERT_EQ(file.Write("new", 3), 0);
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_EQ(ReadFile(dir / "outside"), "theirs");
    ASSERT_EQ(file.Commit(), 0);
  }
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_TRUE(fs::is_symlink(target + ".new"));
  EXPECT_EQ(ReadFile(dir / "outside"), "theirs");

  {
    HostReplacement file;
    ASSERT_EQ(file.Begin(target), 0);
    ASSERT_EQ(file.Write("half", 4), 0);
  }
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_EQ(hvtest::SortedNames(dir.Path()), (std::vector<std::string>{"outside", "store", "store.new"}));

  EXPECT_EQ(dos::ReplaceHostFile(dir / "missing/store", "x"), ENOENT);
}

}  // namespace
