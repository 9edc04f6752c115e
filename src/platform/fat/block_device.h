#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/bios/floppy_formats.h"
#include "platform/bios/floppy_unit.h"

namespace fat {

// The 512-byte sectors a FAT volume lives on. Transfers return a BIOS
// status (0 success); a device never writes outside its sectors.
class BlockDevice {
 public:
  virtual ~BlockDevice() = default;
  virtual std::uint8_t Read(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) = 0;
  virtual std::uint8_t Write(std::uint32_t lba, std::uint32_t count, const std::uint8_t* in) = 0;
  virtual bool Present() = 0;
  virtual bool WriteProtected() = 0;
  virtual std::uint32_t SectorCount() = 0;
  // A counter that changes whenever the contents may have changed, by any
  // path; while it stays equal, what was read from the device is still good.
  virtual std::uint64_t Poll() = 0;
  // Changes when the disk itself is replaced (open files then fail).
  virtual std::uint64_t MediaId() = 0;
  // Holds the disk for one operation: shared while it reads, exclusive
  // while it changes the disk; holds nest. A guard that is not Held means
  // another program is using the disk. A device that needs no locks gives
  // an empty guard.
  [[nodiscard]] virtual bios::ImageLock::Guard Hold(bios::LockMode) { return {}; }
  // The file the disk lives in, for messages ("" when there is none).
  virtual std::string ImageName() { return {}; }
};

// The disk in a BIOS floppy unit.
class UnitDevice final : public BlockDevice {
 public:
  explicit UnitDevice(bios::FloppyUnit& unit) : unit_(unit) {}
  std::uint8_t Read(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) override {
    return unit_.ReadBlocks(lba, count, out);
  }
  std::uint8_t Write(std::uint32_t lba, std::uint32_t count, const std::uint8_t* in) override {
    return unit_.WriteBlocks(lba, count, in);
  }
  bool Present() override { return unit_.HasDisk() && unit_.DriveType() != 0; }
  bool WriteProtected() override { return unit_.WriteProtected(); }
  std::uint32_t SectorCount() override { return unit_.ImageSectors(); }
  std::uint64_t Poll() override { return unit_.Poll(); }
  std::uint64_t MediaId() override { return unit_.MediaId(); }
  bios::ImageLock::Guard Hold(bios::LockMode mode) override { return unit_.Hold(mode); }
  std::string ImageName() override { return unit_.ImagePath(); }

 private:
  bios::FloppyUnit& unit_;
};

// Sectors held in memory (tests and the fuzz target). A trailing partial
// sector is not addressable.
class MemoryDevice final : public BlockDevice {
 public:
  explicit MemoryDevice(std::vector<std::uint8_t> bytes, bool writeProtected = false)
      : bytes_(std::move(bytes)), writeProtected_(writeProtected) {}
  std::uint8_t Read(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) override;
  std::uint8_t Write(std::uint32_t lba, std::uint32_t count, const std::uint8_t* in) override;
  bool Present() override { return true; }
  bool WriteProtected() override { return writeProtected_; }
  std::uint32_t SectorCount() override { return std::uint32_t(bytes_.size() / bios::kSectorSize); }
  std::uint64_t Poll() override { return changes_; }
  std::uint64_t MediaId() override { return 1; }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  bool writeProtected_;
  std::uint64_t changes_ = 0;
};

}  // namespace fat
