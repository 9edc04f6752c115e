#pragma once
// A device in front of another that counts the writes that reach it, and
// can stop taking them after a number of them, as a machine that lost
// power would.
#include <climits>

#include "platform/bios/bios_status.h"
#include "platform/fat/block_device.h"

namespace hvtest {

class RecordingDevice final : public fat::BlockDevice {
 public:
  explicit RecordingDevice(fat::BlockDevice& inner, int writesLeft = INT_MAX) : inner_(inner), left_(writesLeft) {}
  std::uint8_t Read(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) override {
    return inner_.Read(lba, count, out);
  }
  std::uint8_t Write(std::uint32_t lba, std::uint32_t count, const std::uint8_t* in) override {
    if (left_ == 0) return bios::kControllerFailure;
    --left_;
    ++writes_;
    return inner_.Write(lba, count, in);
  }
  bool Present() override { return inner_.Present(); }
  bool WriteProtected() override { return inner_.WriteProtected(); }
  std::uint32_t SectorCount() override { return inner_.SectorCount(); }
  std::uint64_t Poll() override { return inner_.Poll(); }
  std::uint64_t MediaId() override { return inner_.MediaId(); }
  bios::ImageLock::Guard Hold(bios::LockMode mode) override { return inner_.Hold(mode); }

  int Writes() const { return writes_; }
  bool Stopped() const { return left_ == 0; }

 private:
  fat::BlockDevice& inner_;
  int left_;
  int writes_ = 0;
};

}  // namespace hvtest
