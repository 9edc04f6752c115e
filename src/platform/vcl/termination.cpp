#include "platform/vcl/termination.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>

#include "platform/vcl/long_operation.h"

namespace vcl {

namespace {

int signalPipe[2] = {-1, -1};
bool signalled = false;

// Only async-signal-safe work here: one byte down the pipe.
void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

void CloseWindowsOnTerminationSignals() {
  if (signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
    char byte;
    [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &byte, 1);
    signalled = true;
    // A copy in progress stops at its next safe point first (no one may be
    // there to answer a question): the windows close once it has ended.
    vcl::LongOperation::RequestStop();
    vcl::LongOperation::WhenEnded(qApp, [] {
      QApplication::closeAllWindows();
      QApplication::quit();
    });
  });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(s, &action, nullptr);
}

bool TerminationSignalled() { return signalled; }

}  // namespace vcl
