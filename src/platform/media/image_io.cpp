#include "platform/media/image_io.h"

#include <unistd.h>

#include <cerrno>

namespace media {

bool ReadFully(int fd, std::uint64_t offset, void* out, std::size_t n) {
  auto* p = static_cast<std::uint8_t*>(out);
  while (n > 0) {
    const ssize_t got = ::pread(fd, p, n, off_t(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    n -= std::size_t(got);
    offset += std::uint64_t(got);
  }
  return true;
}

bool WriteFully(int fd, std::uint64_t offset, const void* in, std::size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(in);
  while (n > 0) {
    const ssize_t put = ::pwrite(fd, p, n, off_t(offset));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put;
    n -= std::size_t(put);
    offset += std::uint64_t(put);
  }
  return true;
}

}  // namespace media
