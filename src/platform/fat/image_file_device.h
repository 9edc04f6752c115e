#pragma once
#include <cstdint>
#include <string>

#include "platform/fat/block_device.h"

namespace fat {

// A FAT volume image file of any size, the volume from its first sector
// on (a "superfloppy"), read and written in place: for the images no
// floppy unit takes (the hvtool fat verb, tests). Sectors past the end of
// the file do not exist.
class ImageFileDevice final : public BlockDevice {
 public:
  ImageFileDevice() = default;
  ~ImageFileDevice() override;
  ImageFileDevice(const ImageFileDevice&) = delete;
  ImageFileDevice& operator=(const ImageFileDevice&) = delete;

  // Opens a regular file read-write, else read-only (write-protected).
  bool Open(const std::string& path);

  std::uint8_t Read(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) override;
  std::uint8_t Write(std::uint32_t lba, std::uint32_t count, const std::uint8_t* in) override;
  bool Present() override { return fd_ >= 0; }
  bool WriteProtected() override { return readOnly_; }
  std::uint32_t SectorCount() override { return sectors_; }
  // Counts this device's own writes only: the file is taken to be the
  // device's alone while it is open, and other writers go unnoticed.
  std::uint64_t Poll() override { return changes_; }
  std::uint64_t MediaId() override { return 1; }

 private:
  int fd_ = -1;
  bool readOnly_ = false;
  std::uint32_t sectors_ = 0;
  std::uint64_t changes_ = 0;
};

}  // namespace fat
