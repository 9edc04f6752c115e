#pragma once
#include <cstdint>
#include <string>

#include "platform/bios/image_lock.h"
#include "platform/bios/image_stamp.h"
#include "platform/fat/block_device.h"

namespace fat {

// A FAT volume image file of any size, the volume from its first sector
// on (a "superfloppy"), read and written in place: for the images no
// floppy unit takes (the hvtool fat verb, tests). Sectors past the end of
// the file do not exist. Operations hold the image's lock (bios/image_lock.h)
// as a floppy unit's do, and a hold taken afresh looks at the file's stamp:
// a change another program made since counts as a change (Poll).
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
  std::uint64_t Poll() override { return changes_; }
  std::uint64_t MediaId() override { return 1; }
  bios::ImageLock::Guard Hold(bios::LockMode mode) override;
  std::string ImageName() override { return path_; }

 private:
  void TakeStamp();

  int fd_ = -1;
  bool readOnly_ = false;
  std::string path_;
  std::uint32_t sectors_ = 0;
  std::uint64_t changes_ = 0;
  bios::ImageLock lock_;
  bios::ImageStamp stamp_;
  bool ownWrite_ = false;  // written since the stamp was taken
};

}  // namespace fat
