// Linked into hvtool-killable, a test build of hvtool that kills itself
// (SIGKILL, which nothing can catch) part-way, so a test sees exactly what
// a copy or a format killed at that point leaves on the disk:
// - HV_TEST_KILL_AFTER_WRITES=N: right after the Nth successful int 13h
//   write or track format (format, diskcopy);
// - HV_TEST_KILL_AFTER_BLOCK_WRITES=N: right after the Nth successful
//   write a floppy drive's FAT volume makes to its device (a copy through
//   the drive layer, or through hvtool mount);
// - HV_TEST_REPORT_BLOCK_WRITES=1: the program says on stderr, as it
//   ends, how many such writes it made ("block writes: N"), so a test can
//   spread its kill points over a whole run.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/bios/int13.h"
#include "platform/dos/floppy_drive.h"
#include "platform/fat/forwarding_device.h"

namespace {

std::atomic<long> blockWrites{0};
long blockWriteLimit = 0;  // 0: never kill

// Owns the unit's device it stands in front of.
class CountingDevice final : public hvtest::ForwardingDevice {
 public:
  explicit CountingDevice(std::unique_ptr<fat::BlockDevice> inner) : ForwardingDevice(*inner), inner_(std::move(inner)) {}
  std::uint8_t Write(std::uint32_t lba, std::uint32_t count, const std::uint8_t* in) override {
    const std::uint8_t status = ForwardingDevice::Write(lba, count, in);
    if (status == 0 && ++blockWrites == blockWriteLimit) ::raise(SIGKILL);
    return status;
  }

 private:
  std::unique_ptr<fat::BlockDevice> inner_;
};

void ReportBlockWrites() {
  char line[48];
  const int n = std::snprintf(line, sizeof line, "block writes: %ld\n", blockWrites.load());
  if (::write(STDERR_FILENO, line, std::size_t(n)) < 0) return;
}

const bool int13Installed = [] {
  const char* limit = std::getenv("HV_TEST_KILL_AFTER_WRITES");
  if (!limit) return false;
  const long writes = std::atol(limit);
  bios::SetCallObserver([writes, seen = 0L](int, const bios::CallRecord& call) mutable {
    const bool write = call.function == bios::kWriteSectors || call.function == bios::kFormatTrack;
    if (write && call.status == bios::kOk && ++seen >= writes) ::raise(SIGKILL);
  });
  return true;
}();

const bool blockInstalled = [] {
  const char* limit = std::getenv("HV_TEST_KILL_AFTER_BLOCK_WRITES");
  const bool report = std::getenv("HV_TEST_REPORT_BLOCK_WRITES") != nullptr;
  if (!limit && !report) return false;
  if (limit) blockWriteLimit = std::atol(limit);
  if (report) std::atexit(&ReportBlockWrites);
  dos::SetFloppyDeviceWatcher(
      [](std::unique_ptr<fat::BlockDevice> unit) -> std::unique_ptr<fat::BlockDevice> {
        return std::make_unique<CountingDevice>(std::move(unit));
      });
  return true;
}();

}  // namespace
