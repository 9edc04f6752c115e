#include "platform/bios/image_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace bios {

namespace {

// The image's bytes into the scratch file: the kernel's copy where the
// file system offers one, else through a buffer.
int CopyImage(int from, int to, off_t size) {
  off_t in = 0, out = 0;
  while (in < size) {
    const ssize_t n = ::copy_file_range(from, &in, to, &out, std::size_t(size - in), 0);
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) break;
    return errno;
  }
  std::vector<std::uint8_t> buffer(std::size_t(1) << 16);
  while (in < size) {
    const std::size_t n = std::size_t(std::min<off_t>(off_t(buffer.size()), size - in));
    if (!PreadAll(from, buffer.data(), n, in) || !PwriteAll(to, buffer.data(), n, in)) return errno ? errno : EIO;
    in += off_t(n);
  }
  return 0;
}

// Gives the scratch file the image's owner (root only; others keep the
// group where they may) and then its mode, which a change of owner would
// otherwise clear of its set-id bits.
int TakeImageAttributes(int fd, const struct stat& st) {
  if (::geteuid() == 0) {
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) return errno;
  } else if (::fchown(fd, uid_t(-1), st.st_gid) != 0 && errno != EPERM) {
    return errno;
  }
  return ::fchmod(fd, st.st_mode & 07777) == 0 ? 0 : errno;
}

}  // namespace

bool ReplaceableByRename(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_nlink == 1 && (::geteuid() == 0 || st.st_uid == ::geteuid());
}

int CreateScratchImage(const std::string& imagePath, int imageFd, const struct stat& st, ReplaceSeed seed,
                       ScratchImage& out) {
  std::string name = imagePath + ".incomplete-XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  int error = TakeImageAttributes(fd, st);
  if (!error && seed == ReplaceSeed::kCopyOfDisk) error = CopyImage(imageFd, fd, st.st_size);
  if (error) {
    ::close(fd);
    ::unlink(name.c_str());
    return error;
  }
  out.path = std::move(name);
  out.fd = fd;
  return 0;
}

int PutScratchInPlace(ScratchImage& scratch, const std::string& imagePath, int imageFd) {
  if (::fsync(scratch.fd) != 0) return errno;
  // The caller holds the old image (imageFd) exclusively: no other writer
  // may be using the image it replaces.
  // The directory is not flushed after the rename: after a crash the name
  // leads to the old image or to the new one, both whole, which is all a
  // disk needs (and a flush more would double a floppy copy's time).
  if (::rename(scratch.path.c_str(), imagePath.c_str()) != 0) return errno;
  scratch.path.clear();
  return 0;
}

void DiscardScratch(ScratchImage& scratch) {
  if (scratch.fd >= 0) ::close(scratch.fd);
  if (!scratch.path.empty()) ::unlink(scratch.path.c_str());
  scratch = {};
}

bool PreadAll(int fd, std::uint8_t* out, std::size_t n, off_t at) {
  while (n > 0) {
    const ssize_t r = ::pread(fd, out, n, at);
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) errno = EIO;
    if (r <= 0) return false;
    out += r;
    n -= std::size_t(r);
    at += r;
  }
  return true;
}

bool PwriteAll(int fd, const std::uint8_t* in, std::size_t n, off_t at) {
  while (n > 0) {
    const ssize_t r = ::pwrite(fd, in, n, at);
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) errno = EIO;
    if (r <= 0) return false;
    in += r;
    n -= std::size_t(r);
    at += r;
  }
  return true;
}

}  // namespace bios
