#include "platform/fuse/stale_mount.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace hvfuse {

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

bool ClearStaleMount(const std::string& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0 || errno != ENOTCONN) return true;
  LazyUnmount(dir);
  return ::stat(dir.c_str(), &st) == 0 || errno != ENOTCONN;
}

}  // namespace hvfuse
