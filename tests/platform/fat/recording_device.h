#pragma once
// A device in front of another that counts the writes that reach it, and
// can stop taking them after a number of them, as a machine that lost
// power would.
#include <climits>

#include "platform/bios/bios_status.h"
#include "platform/fat/forwarding_device.h"

namespace hvtest {

class RecordingDevice final : public ForwardingDevice {
 public:
  explicit RecordingDevice(fat::BlockDevice& inner, int writesLeft = INT_MAX)
      : ForwardingDevice(inner), left_(writesLeft) {}
  std::uint8_t Write(std::uint32_t lba, std::uint32_t count, const std::uint8_t* in) override {
    if (left_ == 0) return bios::kControllerFailure;
    --left_;
    ++writes_;
    return ForwardingDevice::Write(lba, count, in);
  }

  int Writes() const { return writes_; }
  bool Stopped() const { return left_ == 0; }

 private:
  int left_;
  int writes_ = 0;
};

}  // namespace hvtest
