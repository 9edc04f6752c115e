/*
 * Checks the copying of one installer file and the questions asked about directories. DOS paths
 * are resolved through a drive table whose C: is a temporary tree, and the results are then
 * inspected by host path. The copy goes in 8192-byte blocks with an optional callback for each,
 * and only a finished copy replaces the target, so a failure leaves the old file as it was.
 */
#include "setup/install_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/dos_system.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The pattern repeats every 251 bytes, which does not divide 8192, so a block lost, repeated or
// misplaced changes the result.
std::string Bytes(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = char((i * 131 + 7) % 251);
  return s;
}

class InstallFilesTest : public ::testing::Test {
 protected:
  InstallFilesTest() : dos_(hvtest::TableWithC(c_.Path())) { c_.MakeDir("target"); }
  // c_ must come before dos_, whose drive table is built from its path.
  hvtest::TempDir c_;
  dos::ScopedDosSystem dos_;
};

TEST_F(InstallFilesTest, CopiesInBlocksAndStopsAfterAShortRead) {
  // Reading ends at the first block that is not full: 20000 is 8192 + 8192 + 3616, so three, while
  // exactly 8192 needs a second, empty read to find the end.
  const struct {
    std::size_t size;
    int blocks;
  } table[] = {{20000, 3}, {8192, 2}, {8191, 1}, {0, 1}};
  for (const auto& row : table) {
    c_.WriteFile("src/file", Bytes(row.size));
    int calls = 0;
    CopyOneFile("C:\\src\\file", "C:\\target", [&] { ++calls; });
    EXPECT_EQ(calls, row.blocks) << row.size;
    EXPECT_EQ(hvtest::ReadFile(c_ / "target/file"), Bytes(row.size)) << row.size;
  }
  EXPECT_EQ(hvtest::SortedNames(c_ / "target"), std::vector<std::string>{"file"}) << "no temporary file left";
}

TEST_F(InstallFilesTest, TargetIsADirectoryADriveOrAFileName) {
  c_.WriteFile("src/holmvale", "program");
  // A bare drive means its root directory and the source name is kept; a path that is no directory
  // is the new file's name.
  CopyOneFile("C:\\src\\holmvale", "C:", nullptr);
  CopyOneFile("C:\\src\\holmvale", "C:\\target\\renamed", nullptr);
  EXPECT_EQ(hvtest::ReadFile(c_ / "holmvale"), "program");
  EXPECT_EQ(hvtest::ReadFile(c_ / "target/renamed"), "program");
}

TEST_F(InstallFilesTest, KeepsTheProgramExecutable) {
  ::chmod(c_.WriteFile("src/program", "x").c_str(), 0755);
  ::chmod(c_.WriteFile("src/document", "x").c_str(), 0644);
  CopyOneFile("C:\\src\\program", "C:\\target", nullptr);
  CopyOneFile("C:\\src\\document", "C:\\target", nullptr);
  struct stat program, document;
  ASSERT_EQ(::stat((c_ / "target/program").c_str(), &program), 0);
  ASSERT_EQ(::stat((c_ / "target/document").c_str(), &document), 0);
  EXPECT_TRUE(program.st_mode & S_IXUSR);
  EXPECT_FALSE(document.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH));
}

TEST_F(InstallFilesTest, MissingSourceIsAnErrorAndTouchesNothing) {
  c_.WriteFile("target/holmvale", "old");
  EXPECT_THROW(CopyOneFile("C:\\src\\holmvale", "C:\\target", nullptr), dos::EInOutError);
  EXPECT_EQ(hvtest::SortedNames(c_ / "target"), std::vector<std::string>{"holmvale"});
  EXPECT_EQ(hvtest::ReadFile(c_ / "target/holmvale"), "old");
}

// A copy that fails half-way (here: the file size limit is reached after
// the first block) leaves the old target as it was and nothing else.
TEST_F(InstallFilesTest, ACopyThatFailsPartWayLeavesTheOldTargetAlone) {
  c_.WriteFile("src/holmvale", Bytes(20000));
  c_.WriteFile("target/holmvale", "old");
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // SIGXFSZ ends the process by default; ignored, it lets the write over the limit fail with an
  // error instead.
  const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  // Between the first block's end at 8192 and the second's at 16384. Only the soft limit drops, so
  // it can be raised again.
  limited.rlim_cur = 10000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  bool failed = false;
  try {
    CopyOneFile("C:\\src\\holmvale", "C:\\target", nullptr);
  } catch (const dos::EInOutError& e) {
    failed = e.ErrorCode == dos::deDiskFull;
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previousHandler);
  EXPECT_TRUE(failed);
  EXPECT_EQ(hvtest::SortedNames(c_ / "target"), std::vector<std::string>{"holmvale"});
  EXPECT_EQ(hvtest::ReadFile(c_ / "target/holmvale"), "old");
}

TEST_F(InstallFilesTest, DirectoriesAreTakenLiterallyAndSeenThroughOtherSpellings) {
  c_.MakeDir("holmvale");
  // A directory really named with a star: taken as a pattern, ho* would match holmvale too.
  c_.MakeDir("ho*");
  fs::create_directory_symlink(c_ / "holmvale", c_ / "link");
  EXPECT_TRUE(InstallDirectoryExists("C:\\holmvale"));
  EXPECT_TRUE(InstallDirectoryExists("C:"));
  EXPECT_TRUE(InstallDirectoryExists("C:\\"));
  EXPECT_FALSE(InstallDirectoryExists("C:\\holm*"));
  EXPECT_FALSE(InstallDirectoryExists("C:\\holmvale\\nothing"));
  EXPECT_FALSE(InstallDirectoryExists("Q:"));
  EXPECT_FALSE(InstallDirectoryExists(""));
  EXPECT_TRUE(SameDirectory("C:\\holmvale\\", "C:\\link\\"));
  EXPECT_TRUE(SameDirectory("C:\\holmvale\\", "C:\\ho*\\..\\holmvale\\"));
  EXPECT_FALSE(SameDirectory("C:\\holmvale\\", "C:\\Holmvale\\")) << "host names keep their case";
  EXPECT_FALSE(SameDirectory("C:\\holmvale\\", "C:\\ho*\\"));
}

}  // namespace
