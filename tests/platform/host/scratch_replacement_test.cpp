// Writing a host file whole: files already beside the target (a user's
// "X.new", a link) are never touched, a failure part-way leaves the old
// target and no scratch file, and a new target is made exclusively.
#include "platform/host/scratch_replacement.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using hvtest::ReadFile;
using hvtest::SortedNames;
using hvtest::TempDir;

TEST(ScratchReplacement, ReplacesOnlyOnCommitAndTouchesNothingBeside) {
  TempDir dir;
  const std::string target = dir.WriteFile("settings.ini", "old contents, longer than the new");
  dir.WriteFile("settings.ini.new", "the user's own file");
  dir.WriteFile("outside", "theirs");
  fs::create_symlink(dir / "outside", dir / "settings.ini.incomplete-XXXXXX");
  {
    host::ScratchReplacement file;
    ASSERT_EQ(file.Begin(target), 0);
    ASSERT_EQ(file.Write("new", 3), 0);
    EXPECT_EQ(ReadFile(target), "old contents, longer than the new");
    ASSERT_EQ(file.Commit(), 0);
  }
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_EQ(ReadFile(dir / "settings.ini.new"), "the user's own file");
  EXPECT_EQ(ReadFile(dir / "outside"), "theirs");
  EXPECT_EQ(SortedNames(dir.Path()),
            (std::vector<std::string>{"outside", "settings.ini", "settings.ini.incomplete-XXXXXX", "settings.ini.new"}));
  struct stat st {};
  const mode_t mask = ::umask(022);
  ::umask(mask);
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << "the usual mode, not the scratch file's private one";
}

// The host's file size limit stops the write part-way (as a full disk
// would): an old target stays whole, a new one is not left half made,
// and no scratch file stays in either case.
TEST(ScratchReplacement, AFailurePartWayLeavesTheOldTargetAndNoScratchFile) {
  TempDir dir;
  const std::string old = dir.WriteFile("kept.bin", "old");
  const std::string fresh = dir / "fresh.bin";
  const std::string big(20000, 'x');
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  limited.rlim_cur = 10000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  int errors[2] = {};
  for (int i = 0; i < 2; ++i) {
    host::ScratchReplacement file;
    if ((errors[i] = file.Begin(i == 0 ? old : fresh)) == 0) errors[i] = file.Write(big.data(), big.size());
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(errors[0], EFBIG);
  EXPECT_EQ(errors[1], EFBIG);
  EXPECT_EQ(ReadFile(old), "old");
  EXPECT_EQ(SortedNames(dir.Path()), std::vector<std::string>{"kept.bin"});
}

TEST(ScratchReplacement, MakesANewTargetThatOnlyCommitKeeps) {
  TempDir dir;
  const std::string target = dir / "new.txt";
  {
    host::ScratchReplacement file;
    ASSERT_EQ(file.Begin(target), 0);
    EXPECT_EQ(file.WrittenPath(), target);
    ASSERT_EQ(file.Write("half", 4), 0);
  }
  EXPECT_TRUE(SortedNames(dir.Path()).empty()) << "an abandoned new file is removed";
  host::ScratchReplacement file;
  ASSERT_EQ(file.Begin(target), 0);
  ASSERT_EQ(file.Write("whole", 5), 0);
  ASSERT_EQ(file.Commit(), 0);
  EXPECT_EQ(ReadFile(target), "whole");
  EXPECT_EQ(file.Begin(dir / "missing/x"), ENOENT);
  EXPECT_EQ(file.Commit(), EBADF);
}

}  // namespace
