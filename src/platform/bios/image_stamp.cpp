#include "platform/bios/image_stamp.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>

namespace bios {

namespace {

constexpr std::int64_t kNsPerSecond = 1000000000;
// How long before the stamp the file's last change must lie for the stamp
// to be settled: comfortably more than a clock tick (1 to 10 ms) on file
// systems that keep fine times, two seconds (FAT's step) on those whose
// times show no fraction of a second.
constexpr std::int64_t kFineTimesWindowNs = 50 * 1000000;
constexpr std::int64_t kWholeSecondsWindowNs = 2 * kNsPerSecond;

std::int64_t Ns(const struct timespec& t) { return std::int64_t(t.tv_sec) * kNsPerSecond + t.tv_nsec; }

}  // namespace

ImageStamp StampOf(int fd) {
  ImageStamp s;
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return s;
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  s.size = st.st_size;
  s.mtimeNs = Ns(st.st_mtim);
  s.ctimeNs = Ns(st.st_ctim);
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  const bool wholeSeconds = st.st_mtim.tv_nsec == 0 && st.st_ctim.tv_nsec == 0;
  const std::int64_t window = wholeSeconds ? kWholeSecondsWindowNs : kFineTimesWindowNs;
  // The later of the two times: a program may set the modification time
  // back, never the change time.
  s.settled = std::max(s.mtimeNs, s.ctimeNs) < Ns(now) - window;
  return s;
}

}  // namespace bios
