// Linked into hvtool-killable, a test build of hvtool: with
// HV_TEST_KILL_AFTER_WRITES=N in its environment the program kills itself
// (SIGKILL, which nothing can catch) right after the Nth successful int 13h
// write or track format, so a test sees exactly what a copy or a format
// killed at that point leaves on the disk.
#include <signal.h>

#include <cstdlib>

#include "platform/bios/int13.h"

namespace {

const bool installed = [] {
  const char* limit = std::getenv("HV_TEST_KILL_AFTER_WRITES");
  if (!limit) return false;
  const long writes = std::atol(limit);
  bios::SetCallObserver([writes, seen = 0L](int, const bios::CallRecord& call) mutable {
    const bool write = call.function == bios::kWriteSectors || call.function == bios::kFormatTrack;
    if (write && call.status == bios::kOk && ++seen >= writes) ::raise(SIGKILL);
  });
  return true;
}();

}  // namespace
