#pragma once
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace hvtest {

// Runs fn as the unprivileged user nobody (65534) when this process is
// root: in a child process whose user and groups are all nobody's, so no
// permission is granted by being root (calls that ask by the real user,
// such as access, included). Otherwise fn runs here. Returns fn's result
// (0..254), or -1 when the child could not become nobody or did not end
// normally. What fn reaches must be open to other users.
inline int AsUnprivilegedUser(const std::function<int()>& fn) {
  if (::geteuid() != 0) return fn();
  constexpr unsigned kNobody = 65534;
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
        ::setresuid(kNobody, kNobody, kNobody) != 0)
      ::_exit(255);
    ::_exit(fn() & 0xFF);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
  return WEXITSTATUS(status);
}

}  // namespace hvtest
