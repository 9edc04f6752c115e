#pragma once
// qemu-system-i386 driven through its human monitor on a pair of pipes.
// The monitor shows its prompt once the machine is set up (its disks open
// and locked) and again after each command has been carried out, so a test
// waits for those prompts instead of polling for their effects.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "support/child_end.h"

extern char** environ;

namespace hvtest {

class QemuMonitor {
 public:
  // Starts qemu-system-i386 with these arguments and "-monitor stdio"; its
  // standard error goes to errorLog ("" for nowhere).
  QemuMonitor(std::vector<std::string> args, const std::string& errorLog) {
    // Commands go through a socket, not a pipe: a command sent after the
    // emulator has gone then fails instead of raising SIGPIPE.
    int in[2], out[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
      ::close(in[0]);
      ::close(in[1]);
      return;
    }
    args.insert(args.begin(), "qemu-system-i386");
    args.insert(args.end(), {"-monitor", "stdio"});
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errorLog.empty() ? "/dev/null" : errorLog.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
  }
  // Asks the monitor to quit; an emulator that has not ended a few seconds
  // later is killed.
  ~QemuMonitor() {
    if (pid_ > 0) {
      Command("quit");
      if (!WaitForChild(pid_, std::chrono::seconds(5))) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
      }
    }
    if (input_ >= 0) ::close(input_);
    if (output_ >= 0) ::close(output_);
  }
  QemuMonitor(const QemuMonitor&) = delete;
  QemuMonitor& operator=(const QemuMonitor&) = delete;

  bool Started() const { return pid_ > 0; }

  // Sends one command line; Answered tells when it has been carried out.
  void Command(const std::string& line) {
    const std::string text = line + "\n";
    if (input_ >= 0 && ::send(input_, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size())) ++commands_;
  }
  // Waits at most `limit` for the prompt that follows the last command sent
  // (with none sent, the first prompt: the machine is set up). False when
  // the emulator ended or stayed silent.
  bool Answered(std::chrono::milliseconds limit) {
    static const std::string kPrompt = "(qemu) ";
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (prompts_ <= commands_) {
      const std::size_t at = unread_.find(kPrompt);
      if (at != std::string::npos) {
        unread_.erase(0, at + kPrompt.size());
        ++prompts_;
        continue;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{output_, POLLIN, 0};
      const int ready = ::poll(&p, 1, int(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return false;
      char buf[4096];
      const ssize_t n = ::read(output_, buf, sizeof buf);
      if (n <= 0) return false;  // the monitor is gone
      unread_.append(buf, std::size_t(n));
    }
    return true;
  }
  // The exit status once the emulator has ended within `limit`; -1 when it
  // is still running then, or ended by a signal.
  int Exit(std::chrono::milliseconds limit) {
    int status = 0;
    if (pid_ <= 0 || !WaitForChild(pid_, limit, &status)) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1, output_ = -1;
  int commands_ = 0, prompts_ = 0;
  std::string unread_;
};

}  // namespace hvtest
