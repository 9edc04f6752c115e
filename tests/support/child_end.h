#pragma once
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace hvtest {

// Waits at most `limit` for the child process `pid` to end, on the
// descriptor the kernel makes readable when it does (a pidfd), then reaps
// it. Whether it ended; status, when given, receives its wait status. A
// child still running is left as it is.
inline bool WaitForChild(pid_t pid, std::chrono::milliseconds limit, int* status = nullptr) {
  // By its system call: the C library's header of this release declares
  // it without C linkage.
  const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return false;
  pollfd p{fd, POLLIN, 0};
  int ready;
  while ((ready = ::poll(&p, 1, int(limit.count()))) < 0 && errno == EINTR) {
  }
  ::close(fd);
  if (ready != 1) return false;
  int s = 0;
  while (::waitpid(pid, &s, 0) < 0 && errno == EINTR) {
  }
  if (status) *status = s;
  return true;
}

}  // namespace hvtest
