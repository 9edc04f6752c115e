#include "platform/media/image_io.h"

#include <unistd.h>

#include <cerrno>

namespace media {

namespace {

// Repeats `step(done)` (which moves bytes from `done` on and returns how
// many, as pread/pwrite do) until all `n` bytes are moved.
template <class Step>
bool MoveAll(std::size_t n, Step step) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t moved = step(done);
    if (moved < 0 && errno == EINTR) continue;
    if (moved <= 0) return false;
    done += std::size_t(moved);
  }
  return true;
}

}  // namespace

bool ReadFully(int fd, std::uint64_t offset, void* out, std::size_t n) {
  auto* p = static_cast<std::uint8_t*>(out);
  return MoveAll(n, [&](std::size_t done) { return ::pread(fd, p + done, n - done, off_t(offset + done)); });
}

bool WriteFully(int fd, std::uint64_t offset, const void* in, std::size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(in);
  return MoveAll(n, [&](std::size_t done) { return ::pwrite(fd, p + done, n - done, off_t(offset + done)); });
}

}  // namespace media
