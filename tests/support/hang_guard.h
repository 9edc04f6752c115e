#pragma once
#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace hvtest {

// For a test whose fault would be to run for ever (a tree copied into
// itself, a wait that is never met): when the scope has not ended within
// `seconds`, the test binary ends there, failing, and says which guard
// gave up, so a regression fails within seconds instead of hanging the
// run. One guard at a time; it holds SIGALRM meanwhile.
class HangGuard {
 public:
  HangGuard(unsigned seconds, const char* what) {
    what_ = what;
    whatLength_ = std::strlen(what);
    struct sigaction action {};
    action.sa_handler = &GiveUp;
    ::sigaction(SIGALRM, &action, &previous_);
    ::alarm(seconds);
  }
  ~HangGuard() {
    ::alarm(0);
    ::sigaction(SIGALRM, &previous_, nullptr);
  }
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;

 private:
  static void GiveUp(int) {
    static const char kHead[] = "\nFAILED: still running when its guard ran out: ";
    (void)!::write(2, kHead, sizeof kHead - 1);
    (void)!::write(2, what_, whatLength_);
    (void)!::write(2, "\n", 1);
    ::_exit(1);
  }
  static inline const char* what_ = "";
  static inline std::size_t whatLength_ = 0;
  struct sigaction previous_ {};
};

}  // namespace hvtest
