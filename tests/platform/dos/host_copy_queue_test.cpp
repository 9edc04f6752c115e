#include "platform/dos/host_copy_queue.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using hvtest::Exists;
using hvtest::ReadFile;
using hvtest::SortedNames;
using hvtest::TempDir;

// Every outcome of a queue, by tag, once all are in.
std::map<std::size_t, bool> AllOutcomes(dos::HostCopyQueue& queue) {
  std::map<std::size_t, bool> all;
  while (queue.Pending() > 0) {
    queue.WaitForOutcome(50);
    for (const dos::HostCopyQueue::Outcome& o : queue.TakeOutcomes()) all[o.tag] = o.copied;
  }
  return all;
}

struct Job {
  const char* what;
  const char* from;
  const char* to;
  bool copied;
};

// What a copy is refused for leaves no trace: no scratch file, nothing
// replaced, no fifo opened (opening one for reading would wait for a
// writer that never comes).
TEST(HostCopyQueue, CopiesWholeFilesAndLeavesNothingOfTheRest) {
  TempDir dir;
  std::string big(3 * 1024 * 1024 + 17, '\0');  // more than one chunk
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = char(i * 131 % 251);
  dir.WriteFile("src/big.bin", big);
  dir.WriteFile("src/small.txt", "small");
  dir.WriteFile("src/empty", "");
  dir.WriteFile("src/again.txt", "new");
  ASSERT_EQ(::mkfifo((dir / "src/pipe").c_str(), 0644), 0);
  dir.WriteFile("dst/taken.txt", "old");
  const std::vector<Job> jobs = {
      {"a file of several chunks", "src/big.bin", "dst/big.bin", true},
      {"a small file", "src/small.txt", "dst/small.txt", true},
      {"an empty file", "src/empty", "dst/empty", true},
      {"a fifo", "src/pipe", "dst/pipe", false},
      {"a missing source", "src/none", "dst/none", false},
      {"a taken name", "src/again.txt", "dst/taken.txt", false},
      {"a missing directory", "src/small.txt", "dst/gone/small.txt", false},
  };
  dos::HostCopyQueue queue;
  for (std::size_t i = 0; i < jobs.size(); ++i) queue.Add(dir / jobs[i].from, dir / jobs[i].to, i);
  const std::map<std::size_t, bool> outcomes = AllOutcomes(queue);
  ASSERT_EQ(outcomes.size(), jobs.size());
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    EXPECT_EQ(outcomes.at(i), jobs[i].copied) << jobs[i].what;
    if (jobs[i].copied) {
      EXPECT_EQ(ReadFile(dir / jobs[i].to), ReadFile(dir / jobs[i].from)) << jobs[i].what;
    }
  }
  EXPECT_EQ(ReadFile(dir / "dst/taken.txt"), "old");
  EXPECT_EQ(SortedNames(dir / "dst"), (std::vector<std::string>{"big.bin", "empty", "small.txt", "taken.txt"}));
}

// Between file systems of different kinds the kernel copies nothing; the
// data then passes through the worker, whole.
TEST(HostCopyQueue, CopiesAcrossFileSystemsThroughABuffer) {
  TempDir dir;
  char shm[] = "/dev/shm/hvqueue.XXXXXX";
  struct stat a, b;
  if (::stat(dir.Path().c_str(), &a) != 0 || ::mkdtemp(shm) == nullptr) GTEST_SKIP() << "no /dev/shm here";
  const std::string other = shm;
  if (::stat(other.c_str(), &b) != 0 || a.st_dev == b.st_dev) {
    fs::remove_all(other);
    GTEST_SKIP() << "/dev/shm is on the temporary directory's file system";
  }
  std::string content(2 * 1024 * 1024 + 3, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = char(i * 7 % 253);
  dir.WriteFile("src.bin", content);
  dos::HostCopyQueue queue;
  queue.Add(dir / "src.bin", other + "/copy.bin", 0);
  const std::map<std::size_t, bool> outcomes = AllOutcomes(queue);
  const std::string copied = ReadFile(other + "/copy.bin");
  const std::vector<std::string> names = SortedNames(other);
  fs::remove_all(other);
  EXPECT_TRUE(outcomes.at(0));
  EXPECT_EQ(copied, content);
  EXPECT_EQ(names, std::vector<std::string>{"copy.bin"});
}

// A stop drops what has not started and lets what is under way finish or
// vanish: every job has an outcome, and each says truly what is there.
TEST(HostCopyQueue, AStopLeavesOnlyWholeCopies) {
  TempDir dir;
  const std::string content(256 * 1024, 'x');
  constexpr std::size_t kFiles = 200;
  for (std::size_t i = 0; i < kFiles; ++i) dir.WriteFile("src/f" + std::to_string(i), content);
  dir.MakeDir("dst");
  dos::HostCopyQueue queue;
  for (std::size_t i = 0; i < kFiles; ++i)
    queue.Add(dir / ("src/f" + std::to_string(i)), dir / ("dst/f" + std::to_string(i)), i);
  queue.Stop();
  queue.Add(dir / "src/f0", dir / "dst/late", kFiles);  // refused once stopped
  const std::map<std::size_t, bool> outcomes = AllOutcomes(queue);
  ASSERT_EQ(outcomes.size(), kFiles + 1);
  EXPECT_FALSE(outcomes.at(kFiles));
  std::size_t copied = 0;
  for (std::size_t i = 0; i < kFiles; ++i) {
    const std::string to = dir / ("dst/f" + std::to_string(i));
    if (outcomes.at(i)) {
      ++copied;
      EXPECT_EQ(ReadFile(to), content) << i;
    } else {
      EXPECT_FALSE(Exists(to)) << i;
    }
  }
  EXPECT_EQ(SortedNames(dir / "dst").size(), copied) << "a scratch file was left behind";
}

}  // namespace
