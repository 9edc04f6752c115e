#include "platform/win/process.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "support/temp_dir.h"

namespace {

// Tells when a started program has ended: the program inherits the write
// end of a pipe (a descriptor without close-on-exec), and the read end sees
// end-of-file once every process holding the write end is gone.
class ProgramEnd {
 public:
  ProgramEnd() {
    if (::pipe(fds_) != 0) ADD_FAILURE() << "no pipe";
    ::fcntl(fds_[0], F_SETFD, FD_CLOEXEC);  // only the write end is handed on
  }
  ~ProgramEnd() {
    for (int fd : fds_)
      if (fd >= 0) ::close(fd);
  }
  // Called once the program has been started: gives up this process's
  // write end and waits at most timeoutMs for the program's to close.
  bool Wait(int timeoutMs) {
    ::close(fds_[1]);
    fds_[1] = -1;
    pollfd p{fds_[0], POLLIN, 0};
    int ready;
    while ((ready = ::poll(&p, 1, timeoutMs)) < 0 && errno == EINTR) {
    }
    char byte;
    return ready == 1 && ::read(fds_[0], &byte, 1) == 0;
  }

 private:
  int fds_[2] = {-1, -1};
};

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
  ProgramEnd copied;
  EXPECT_TRUE(win::SpawnDetached({"cp", "source.txt", name}, dir.Path()));
  ASSERT_TRUE(copied.Wait(10000)) << "the copy, running on its own, ends";
  EXPECT_EQ(hvtest::ReadFile(dir / name), "data");
  EXPECT_FALSE(win::SpawnDetached({"/no/such/program"}, dir.Path()));
  EXPECT_FALSE(win::SpawnDetached({"cp"}, dir / "missing-directory"));
}

}  // namespace
