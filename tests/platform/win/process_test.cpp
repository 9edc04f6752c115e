#include "platform/win/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/temp_dir.h"

namespace {

TEST(Process, ArgumentsReachTheProgramByteForByteWithNoShell) {
  std::string out;
  const std::string odd = "a \xff\n$(echo no) ; %1 *";
  EXPECT_EQ(win::RunToEnd({"printf", "%s|", odd, "two"}, out, 10000), 0);
  EXPECT_EQ(out, odd + "|two|");
  EXPECT_EQ(win::RunToEnd({"false"}, out, 10000), 1);
  EXPECT_EQ(win::RunToEnd({"/no/such/program"}, out, 10000), -1);
  EXPECT_EQ(win::RunToEnd({"sleep", "5"}, out, 100), -1) << "killed after its time";
}

TEST(Process, ADetachedProgramStartsInItsDirectory) {
  hvtest::TempDir dir;
  const std::string name = "copy \xfe.txt";
  dir.WriteFile("source.txt", "data");
  EXPECT_TRUE(win::SpawnDetached({"cp", "source.txt", name}, dir.Path()));
  for (int i = 0; i < 200 && !std::filesystem::exists(dir / name); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));  // the copy runs on its own
  EXPECT_EQ(hvtest::ReadFile(dir / name), "data");
  EXPECT_FALSE(win::SpawnDetached({"/no/such/program"}, dir.Path()));
  EXPECT_FALSE(win::SpawnDetached({"cp"}, dir / "missing-directory"));
}

}  // namespace
