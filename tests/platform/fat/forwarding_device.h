#pragma once
// A device in front of another that passes every call on: tests derive
// from it and override the calls they watch or change.
#include <string>

#include "platform/fat/block_device.h"

namespace hvtest {

class ForwardingDevice : public fat::BlockDevice {
 public:
  explicit ForwardingDevice(fat::BlockDevice& inner) : inner_(inner) {}
  std::uint8_t Read(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) override {
    return inner_.Read(lba, count, out);
  }
  std::uint8_t Write(std::uint32_t lba, std::uint32_t count, const std::uint8_t* in) override {
    return inner_.Write(lba, count, in);
  }
  bool Present() override { return inner_.Present(); }
  bool WriteProtected() override { return inner_.WriteProtected(); }
  std::uint32_t SectorCount() override { return inner_.SectorCount(); }
  std::uint64_t Poll() override { return inner_.Poll(); }
  std::uint64_t MediaId() override { return inner_.MediaId(); }
  bios::ImageLock::Guard Hold(bios::LockMode mode) override { return inner_.Hold(mode); }
  std::string ImageName() override { return inner_.ImageName(); }

 private:
  fat::BlockDevice& inner_;
};

}  // namespace hvtest
