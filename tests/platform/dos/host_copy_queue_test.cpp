#include "platform/dos/host_copy_queue.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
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

// Every outcome of a queue, by tag, once all are in; what is still missing
// after a minute fails the test rather than hanging it.
std::map<std::size_t, bool> AllOutcomes(dos::HostCopyQueue& queue) {
  std::map<std::size_t, bool> all;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (queue.Pending() > 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << queue.Pending() << " copies never ended";
      break;
    }
    queue.WaitForOutcomes(queue.Pending(), 50);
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

// Files of many directories, handed in directory by directory as a tree
// walk does, some to a directory again after its first files are done:
// each is copied whole, to its own name.
TEST(HostCopyQueue, CopiesTheFilesOfEveryDirectoryHandedIn) {
  TempDir dir;
  constexpr int kDirs = 12, kFiles = 30;
  const auto content = [](int d, int f) { return std::string(std::size_t(100 + d * 37 + f), char('a' + f % 26)); };
  for (int d = 0; d < kDirs; ++d) {
    dir.MakeDir("dst/d" + std::to_string(d));
    for (int f = 0; f < kFiles; ++f) dir.WriteFile("src/d" + std::to_string(d) + "/f" + std::to_string(f), content(d, f));
  }
  dos::HostCopyQueue queue;
  std::size_t tag = 0;
  const auto add = [&](int d, int from, int to) {
    for (int f = from; f < to; ++f) {
      const std::string rel = "/d" + std::to_string(d) + "/f" + std::to_string(f);
      queue.Add(dir / ("src" + rel), dir / ("dst" + rel), tag++, true);
    }
  };
  for (int d = 0; d < kDirs; ++d) add(d, 0, kFiles / 2);
  std::map<std::size_t, bool> outcomes = AllOutcomes(queue);
  // The last directory's files once its worker has let it go, then the rest.
  add(kDirs - 1, kFiles / 2, kFiles);
  for (int d = 0; d < kDirs - 1; ++d) add(d, kFiles / 2, kFiles);
  outcomes.merge(AllOutcomes(queue));
  ASSERT_EQ(outcomes.size(), std::size_t(kDirs * kFiles));
  for (const auto& [t, copied] : outcomes) EXPECT_TRUE(copied) << t;
  for (int d = 0; d < kDirs; ++d) {
    EXPECT_EQ(SortedNames(dir / ("dst/d" + std::to_string(d))).size(), std::size_t(kFiles));
    for (int f = 0; f < kFiles; ++f)
      EXPECT_EQ(ReadFile(dir / ("dst/d" + std::to_string(d) + "/f" + std::to_string(f))), content(d, f));
  }
}

}  // namespace
