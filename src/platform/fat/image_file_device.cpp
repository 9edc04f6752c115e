#include "platform/fat/image_file_device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/bios/bios_status.h"

namespace fat {

namespace {

// Moves all n bytes at `at`, retrying short transfers and interruptions.
template <class Io, class Buffer>
bool Fully(Io io, int fd, Buffer* data, std::size_t n, off_t at) {
  while (n > 0) {
    const ssize_t done = io(fd, data, n, at);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    data += done;
    n -= std::size_t(done);
    at += done;
  }
  return true;
}

}  // namespace

ImageFileDevice::~ImageFileDevice() {
  if (fd_ < 0) return;
  lock_.Detach();
  ::close(fd_);
}

bool ImageFileDevice::Open(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  readOnly_ = false;
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    readOnly_ = true;
  }
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    return false;
  }
  fd_ = fd;
  path_ = path;
  lock_.Attach(fd_, !readOnly_);
  TakeStamp();
  return true;
}

void ImageFileDevice::TakeStamp() {
  stamp_ = bios::StampOf(fd_);
  sectors_ = std::uint32_t(std::min<std::uint64_t>(std::uint64_t(std::max<std::int64_t>(stamp_.size, 0)) / 512,
                                                   UINT32_MAX));
  ownWrite_ = false;
}


bios::ImageLock::Guard ImageFileDevice::Hold(bios::LockMode mode) {
  bios::ImageLock::Guard hold = lock_.Hold(mode);
  if (!hold.Held() || !hold.Fresh() || fd_ < 0) return hold;
  // Under a hold our own writes are the only ones: the file's new stamp is
  // taken as the hold ends, so the next one can tell another's.
  hold.OnRelease([this] {
    if (ownWrite_) TakeStamp();
  });
  // Taken afresh: the image is as it was only when its stamp says so and
  // can tell (see ImageStamp::settled).
  const bios::ImageStamp now = bios::StampOf(fd_);
  if (!(now == stamp_ && stamp_.settled) || ownWrite_) {
    ++changes_;
    TakeStamp();
  }
  return hold;
}

std::uint8_t ImageFileDevice::Read(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) {
  if (std::uint64_t(lba) + count > sectors_) return bios::kSectorNotFound;
  return Fully(::pread, fd_, out, std::size_t(count) * 512, off_t(lba) * 512) ? bios::kOk : bios::kCrcError;
}

std::uint8_t ImageFileDevice::Write(std::uint32_t lba, std::uint32_t count, const std::uint8_t* in) {
  if (readOnly_) return bios::kWriteProtected;
  if (std::uint64_t(lba) + count > sectors_) return bios::kSectorNotFound;
  ++changes_;
  ownWrite_ = true;
  return Fully(::pwrite, fd_, in, std::size_t(count) * 512, off_t(lba) * 512) ? bios::kOk
                                                                                 : bios::kControllerFailure;
}

}  // namespace fat
