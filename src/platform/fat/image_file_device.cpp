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
  if (fd_ >= 0) ::close(fd_);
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
  sectors_ = std::uint32_t(std::min<std::uint64_t>(std::uint64_t(st.st_size) / 512, UINT32_MAX));
  return true;
}

std::uint8_t ImageFileDevice::Read(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) {
  if (std::uint64_t(lba) + count > sectors_) return bios::kSectorNotFound;
  return Fully(::pread, fd_, out, std::size_t(count) * 512, off_t(lba) * 512) ? bios::kOk : bios::kCrcError;
}

std::uint8_t ImageFileDevice::Write(std::uint32_t lba, std::uint32_t count, const std::uint8_t* in) {
  if (readOnly_) return bios::kWriteProtected;
  if (std::uint64_t(lba) + count > sectors_) return bios::kSectorNotFound;
  ++changes_;
  return Fully(::pwrite, fd_, in, std::size_t(count) * 512, off_t(lba) * 512) ? bios::kOk
                                                                                 : bios::kControllerFailure;
}

}  // namespace fat
