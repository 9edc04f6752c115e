#include "platform/fuse/stale_mount.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fuse/mount_table.h"

extern char** environ;

namespace hvfuse {

namespace {

// How long a server may take to answer the probe before it counts as one
// that does not answer (a live server answers statfs at once).
constexpr int kProbeMs = 3000;

enum class Server { Answers, Gone, Silent };

void Reap(pid_t pid) {
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// Asks the server of the mount at dir for its statistics: the kernel
// never answers statfs from a cache, and says ENOTCONN at once when the
// server is gone. A server that is alive but stuck would block the asker
// for good, so a child process asks and reports one byte through a pipe,
// and is killed when it has not reported in time (a FUSE wait ends on
// SIGKILL).
Server ProbeServer(const std::string& dir) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return Server::Silent;
  const pid_t child = ::fork();
  if (child == 0) {
    // Only async-signal-safe calls here: the parent may have threads.
    struct statfs st {};
    const char answer = ::statfs(dir.c_str(), &st) == 0 ? 'A' : errno == ENOTCONN ? 'G' : 'S';
    ssize_t written = ::write(pipeFds[1], &answer, 1);
    ::_exit(written == 1 ? 0 : 1);
  }
  ::close(pipeFds[1]);
  char answer = 'S';
  if (child > 0) {
    pollfd p{pipeFds[0], POLLIN, 0};
    int ready;
    while ((ready = ::poll(&p, 1, kProbeMs)) < 0 && errno == EINTR) {
    }
    if (ready <= 0 || ::read(pipeFds[0], &answer, 1) != 1) {
      answer = 'S';
      ::kill(child, SIGKILL);
    }
    Reap(child);
  }
  ::close(pipeFds[0]);
  return answer == 'A' ? Server::Answers : answer == 'G' ? Server::Gone : Server::Silent;
}

// A mount that a Holmvale server of this user made.
bool OursToClear(const MountEntry& m) {
  return m.fsType == std::string("fuse.") + kMountSubtype &&
         OptionValue(m.superOptions, "user_id") == std::to_string(::getuid());
}

bool Refuse(std::string* why, const std::string& reason) {
  if (why) *why = reason;
  return false;
}

}  // namespace

bool LazyUnmount(const std::string& dir) {
  const char* argv[] = {"fusermount3", "-u", "-z", "-q", dir.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool ClearStaleMount(const std::string& dir, std::string* why) {
  const std::string at = MountPointPath(dir);
  // Each round takes the topmost mount down; a few dead mounts stacked
  // there by an older crash all go, a table that does not shrink stops it.
  std::size_t before = 0;
  for (std::vector<MountEntry> mounts = MountsAt(at); !mounts.empty(); mounts = MountsAt(at)) {
    if (before != 0 && mounts.size() >= before)
      return Refuse(why, at + " holds a mount whose server is gone, and it could not be unmounted");
    before = mounts.size();
    const MountEntry& top = mounts.back();
    if (!OursToClear(top)) return Refuse(why, at + " is a mount point already (" + top.fsType + ")");
    switch (ProbeServer(at)) {
      case Server::Answers:
        return Refuse(why, at + " is served by a running Holmvale already");
      case Server::Silent:
        return Refuse(why, at + " holds a Holmvale mount whose server does not answer");
      case Server::Gone:
        if (!LazyUnmount(at))
          return Refuse(why, at + " holds a mount whose server is gone, and it could not be unmounted");
        break;
    }
  }
  return true;
}

}  // namespace hvfuse
