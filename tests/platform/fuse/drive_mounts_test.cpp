// The program's own mounts of its image drives: another program reads and
// writes the disk in A: through the mount while the drive layer sees the
// same disk; taking the disk out takes the mount down; a mount a crash
// left behind is cleared when the mounts start.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/dos/served_mounts.h"
#include "platform/fat/image_tools.h"
#include "platform/fuse/drive_mounts.h"
#include "platform/media/media_fixture.h"
#include "support/child_end.h"
#include "support/hang_guard.h"
#include "support/hvtool.h"
#include "support/scoped_env.h"

namespace {

using hvtest::TempDir;

// The mount table's changes from the moment the watch is made: the kernel
// marks /proc/self/mountinfo with a priority event on every mount and
// unmount in the process's namespace.
class MountTableWatch {
 public:
  MountTableWatch() : fd_(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC)) {}
  ~MountTableWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Waits at most timeoutMs, looking again at each change, until pred holds.
  template <class P>
  bool WaitFor(P pred, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (fd_ < 0 || left.count() <= 0) return false;
      pollfd p{fd_, POLLPRI, 0};
      if (::poll(&p, 1, int(left.count())) < 0 && errno != EINTR) return false;
    }
    return true;
  }

 private:
  int fd_;
};

int StatErrno(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? 0 : errno;
}

class DriveMountsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access("/dev/fuse", R_OK | W_OK) != 0 || !hvtest::HaveProgram("fusermount3")) {
      const char* ci = std::getenv("CI");
      if (ci && std::string(ci) == "true") FAIL() << "FUSE cannot be used here (/dev/fuse or fusermount3 missing)";
      GTEST_SKIP() << "FUSE cannot be used here (/dev/fuse or fusermount3 missing)";
    }
    env_.Set("XDG_RUNTIME_DIR", tmp_.MakeDir("run"));
    root_ = tmp_ / "run/holmvale";
  }
  TempDir tmp_;
  hvtest::ScopedEnv env_;
  std::string root_;
};

dos::DriveConfig FloppyA(const std::string& image) {
  dos::DriveConfig c;
  c.letter = 'A';
  c.kind = dos::DriveKind::Floppy;
  c.biosDriveType = 4;
  c.image = image;
  return c;
}

TEST_F(DriveMountsTest, ServesTheDiskInADriveToOtherProgramsUntilItIsTakenOut) {
  hvtest::HangGuard guard(60, "serving A: through FUSE");
  const std::string image = tmp_ / "a.img";
  ASSERT_TRUE(hvtest::MakeImage(image, 1440));
  dos::DriveTable table;
  table.Add(FloppyA(image));
  hvfuse::DriveMounts mounts;
  mounts.Sync(table);
  const std::string dir = root_ + "/A";
  ASSERT_EQ(table.FindLetter('A')->Fs().PathForPrograms({"Long Name.txt"}), dir + "/Long Name.txt");
  struct stat st {};
  ASSERT_EQ(::stat(root_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "the mounts' directory is the user's alone";

  // Another program writes through the mount; the drive layer reads it.
  ASSERT_EQ(hvtest::RunProgram({"sh", "-c", "printf written > \"$1\"", "sh", dir + "/Long Name.txt"}).exitCode, 0);
  dos::FileSystem& fs = table.FindLetter('A')->Fs();
  char buf[32] = {};
  {
    auto in = fs.Open({"Long Name.txt"}, dos::OpenMode::Read);
    EXPECT_EQ(std::string(buf, in->Read(buf, sizeof buf)), "written");
    in->Close();
  }
  // The window writes; another program reads it through the mount.
  {
    auto out = fs.Open({"WINDOW.TXT"}, dos::OpenMode::CreateNew);
    out->Write("from the window", 15);
    out->Close();
  }
  EXPECT_EQ(hvtest::RunProgram({"cat", dir + "/WINDOW.TXT"}).output, "from the window");

  // Out with the disk: the mount goes, and the drive has no such path.
  table.Add(FloppyA(""));
  mounts.Sync(table);
  EXPECT_FALSE(dos::ServedMount('A'));
  EXPECT_EQ(StatErrno(dir), ENOENT);
  std::string report, text;
  EXPECT_EQ(hvtest::Fsck(image, &report), 0) << report;
  ASSERT_TRUE(hvtest::MtoolsRead(image, "Long Name.txt", text));
  EXPECT_EQ(text, "written");
}

// Each FAT partition of a disk image drive is served on its own letter,
// both through the one open disk image the drive layer uses.
TEST_F(DriveMountsTest, ServesEachPartitionOfADiskImage) {
  hvtest::HangGuard guard(60, "serving a disk image's partitions through FUSE");
  const std::string image = tmp_ / "disk.img";
  hvtest::MakeMixedMbr(image);
  dos::DriveTable table;
  dos::DriveConfig line;
  line.letter = 'D';
  line.image = image;
  table.AddDiskLine(line);
  hvfuse::DriveMounts mounts;
  mounts.Sync(table);
  ASSERT_EQ(dos::ServedMount('D'), root_ + "/D");
  ASSERT_EQ(dos::ServedMount('E'), root_ + "/E");

  ASSERT_EQ(hvtest::RunProgram({"sh", "-c", "printf outside > \"$1\"", "sh", root_ + "/E/From Outside.txt"}).exitCode,
            0);
  char buf[32] = {};
  {
    auto in = table.FindLetter('E')->Fs().Open({"From Outside.txt"}, dos::OpenMode::Read);
    EXPECT_EQ(std::string(buf, in->Read(buf, sizeof buf)), "outside");
    in->Close();
    auto out = table.FindLetter('D')->Fs().Open({"WINDOW.TXT"}, dos::OpenMode::CreateNew);
    out->Write("from the window", 15);
    out->Close();
  }
  EXPECT_EQ(hvtest::RunProgram({"cat", root_ + "/D/WINDOW.TXT"}).output, "from the window");

  // Another image in the line's place: its drives are served afresh.
  const std::string stick = tmp_ / "stick.img";
  ASSERT_EQ(hvtest::Tool({"mkfs.fat", "-C", "-F", "16", stick, "20480"}), 0);
  line.image = stick;
  table.AddDiskLine(line);
  mounts.Sync(table);
  EXPECT_FALSE(dos::ServedMount('E'));
  EXPECT_EQ(StatErrno(root_ + "/D/WINDOW.TXT"), ENOENT);
  std::string typed;
  EXPECT_EQ(hvtest::Tool({"mtype", "-i", image + "@@" + std::to_string(36864 * 512), "::/From Outside.txt"}, &typed),
            0);
  EXPECT_EQ(typed, "outside");
}

// How many mounts the process's mount table lists at exactly dir (a path
// with no blanks or links), read here without the code under test.
int MountsListedAt(const std::string& dir) {
  std::ifstream table("/proc/self/mountinfo");
  int count = 0;
  for (std::string line; std::getline(table, line);) {
    std::istringstream fields(line);
    std::string field;
    for (int i = 0; i < 5 && fields >> field; ++i) {
    }
    count += field == dir;
  }
  return count;
}

pid_t StartHvtoolMount(const std::string& image, const std::string& dir) {
  const pid_t server = ::fork();
  if (server == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    ::execl(hvtest::HvtoolPath().c_str(), "hvtool", "mount", image.c_str(), dir.c_str(), nullptr);
    ::_exit(127);
  }
  return server;
}

// A FAT image holding HELLO.TXT, so that a serving mount shows it.
std::string ImageWithHello(const TempDir& tmp) {
  const std::string image = tmp / "served.img", hello = tmp / "hello.txt";
  std::ofstream(hello) << "hello";
  EXPECT_TRUE(hvtest::MakeImage(image, 1440));
  EXPECT_EQ(hvtest::Hvtool({"fat", image, "put", hello, "HELLO.TXT"}).exitCode, 0);
  return image;
}

// Ends, on the way out, the servers a failed test left running and takes
// down every mount they left at dir.
struct UnmountOnExit {
  std::string dir;
  std::vector<pid_t> servers;
  pid_t Started(pid_t server) {
    servers.push_back(server);
    return server;
  }
  ~UnmountOnExit() {
    // Only children not reaped yet: a reaped one's number may be another's.
    for (pid_t server : servers)
      if (::waitpid(server, nullptr, WNOHANG) == 0 && ::kill(server, SIGKILL) == 0) ::waitpid(server, nullptr, 0);
    for (int i = 0; i < 4 && MountsListedAt(dir) > 0; ++i)
      hvtest::RunProgram({"fusermount3", "-u", "-z", "-q", dir});
  }
};

// Whether the file at path reads "hello": an open always reaches the
// server (a look at the name may be answered from the kernel's cache,
// even a dead mount's).
bool ReadsHello(const std::string& path) {
  std::ifstream in(path);
  std::string text;
  return in && std::getline(in, text) && text == "hello";
}

// A server killed outright leaves its mount behind; a server started at
// once at the same place (while the kernel may still answer for the dead
// mount's root from its cache) takes the dead mount down and mounts in
// its place, never on top of it. Again and again, as the race is a
// matter of timing.
TEST_F(DriveMountsTest, AServerStartedWhereAKilledOneWasReplacesItsMount) {
  hvtest::HangGuard guard(120, "serving again where a killed server was");
  const std::string image = ImageWithHello(tmp_), dir = tmp_.MakeDir("mnt");
  UnmountOnExit unmount{dir};
  MountTableWatch mountTable;
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const pid_t killed = unmount.Started(StartHvtoolMount(image, dir));
    ASSERT_TRUE(mountTable.WaitFor([&] { return ReadsHello(dir + "/HELLO.TXT"); }, 5000));
    ::kill(killed, SIGKILL);
    ::waitpid(killed, nullptr, 0);
    ASSERT_EQ(MountsListedAt(dir), 1) << "the killed server leaves its mount";

    const pid_t server = unmount.Started(StartHvtoolMount(image, dir));
    EXPECT_TRUE(mountTable.WaitFor([&] { return ReadsHello(dir + "/HELLO.TXT"); }, 5000))
        << "the new server serves the image";
    EXPECT_EQ(MountsListedAt(dir), 1);
    ::kill(server, SIGTERM);
    int status = -1;
    EXPECT_TRUE(hvtest::WaitForChild(server, std::chrono::seconds(10), &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(MountsListedAt(dir), 0) << "the new server unmounted";
  }
}

// A second server at a place a live one serves is refused, and the live
// mount goes on serving alone.
TEST_F(DriveMountsTest, NeverMountsOnTopOfALiveMount) {
  hvtest::HangGuard guard(60, "mounting where a live server serves");
  const std::string image = ImageWithHello(tmp_), dir = tmp_.MakeDir("mnt");
  UnmountOnExit unmount{dir};
  MountTableWatch mountTable;
  const pid_t server = unmount.Started(StartHvtoolMount(image, dir));
  ASSERT_TRUE(mountTable.WaitFor([&] { return ReadsHello(dir + "/HELLO.TXT"); }, 5000));
  const hvtest::ProgramResult second = hvtest::Hvtool({"mount", image, dir});
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_NE(second.output.find("served by a running Holmvale"), std::string::npos) << second.output;
  EXPECT_EQ(MountsListedAt(dir), 1);
  EXPECT_TRUE(ReadsHello(dir + "/HELLO.TXT"));
  ::kill(server, SIGTERM);
  EXPECT_TRUE(hvtest::WaitForChild(server, std::chrono::seconds(10)));
  EXPECT_EQ(MountsListedAt(dir), 0);
}

// The program's own mounts, at start, clear what a crash left in their
// directory, without waiting for the kernel to call the mount dead.
TEST_F(DriveMountsTest, ClearsAMountThatACrashLeftBehind) {
  hvtest::HangGuard guard(60, "clearing a dead mount");
  const std::string image = ImageWithHello(tmp_);
  const std::string dir = root_ + "/B";
  ASSERT_EQ(::mkdir(root_.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  UnmountOnExit unmount{dir};
  MountTableWatch mountTable;
  const pid_t server = unmount.Started(StartHvtoolMount(image, dir));
  ASSERT_TRUE(mountTable.WaitFor([&] { return ReadsHello(dir + "/HELLO.TXT"); }, 5000));
  ::kill(server, SIGKILL);
  ::waitpid(server, nullptr, 0);

  hvfuse::DriveMounts mounts;
  EXPECT_EQ(MountsListedAt(dir), 0);
  EXPECT_NE(StatErrno(dir), ENOTCONN);
}

}  // namespace
