#pragma once
#include <utility>

#include "platform/fat/block_device.h"
#include "platform/media/partition_window.h"

namespace fat {

// A partition of a hard-disk image or block device: the sectors of its
// window (media::PartitionWindow), never a byte outside them.
class PartitionDevice final : public BlockDevice {
 public:
  explicit PartitionDevice(media::PartitionWindow window) : window_(std::move(window)) {}
  std::uint8_t Read(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) override {
    return window_.Read(lba, count, out);
  }
  std::uint8_t Write(std::uint32_t lba, std::uint32_t count, const std::uint8_t* in) override {
    return window_.Write(lba, count, in);
  }
  bool Present() override { return window_.Present(); }
  bool WriteProtected() override { return window_.WriteProtected(); }
  std::uint32_t SectorCount() override { return window_.SectorCount(); }
  std::uint64_t Poll() override { return window_.Poll(); }
  std::uint64_t MediaId() override { return window_.MediaId(); }
  // The lock is the whole image's: a write to one partition waits for a
  // reader of another, as the image is one file to other programs.
  bios::ImageLock::Guard Hold(bios::LockMode mode) override { return window_.Disk().Hold(mode); }
  std::string ImageName() override { return window_.Disk().Path(); }
  media::PartitionWindow& Window() { return window_; }

 private:
  media::PartitionWindow window_;
};

}  // namespace fat
