#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

namespace hvtest {

// Runs fn on a thread and reports whether it ended within a generous
// bound; a fifo that fn blocks on is then opened and closed here, which
// lets its open go and its reads end.
inline bool EndsWithoutBlocking(const std::function<void()>& fn, const std::string& fifo) {
  auto done = std::async(std::launch::async, fn);
  if (done.wait_for(std::chrono::seconds(20)) == std::future_status::ready) return true;
  const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  if (fd >= 0) ::close(fd);
  done.wait();
  return false;
}

}  // namespace hvtest
