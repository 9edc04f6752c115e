/*
 * Replaces a host file in one step: Begin opens the file to write, Write appends to it, and Commit
 * or Abandon ends the job. An open descriptor in fd_ marks a job in progress, and written_ names
 * the file to remove if it fails. Both are set only once Begin has succeeded, and cleared at the
 * end, so the object can be used again.
 */
#include "platform/host/scratch_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace host {

int ScratchReplacement::Begin(const std::string& target, unsigned mode) {
  Abandon();
  struct stat st {};
  // lstat does not follow links, so a link counts as an existing target and the rename replaces
  // the link itself.
  const bool exists = ::lstat(target.c_str(), &st) == 0;
  std::string written = exists ? target + ".incomplete-XXXXXX" : target;
  const int fd = exists ? ::mkostemp(written.data(), O_CLOEXEC)
                        : ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(mode));
  if (fd < 0) return errno;
  if (exists) {
    // mkostemp makes the file private; the new file gets the usual mode.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd, mode_t(mode) & ~mask) != 0) {
      const int error = errno;
      ::close(fd);
      ::unlink(written.c_str());
      return error;
    }
  }
  fd_ = fd;
  target_ = target;
  written_ = std::move(written);
  return 0;
}

int ScratchReplacement::Write(const void* data, std::size_t n) {
  if (fd_ < 0) return EBADF;
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t done = 0; done < n;) {
    const ssize_t moved = ::write(fd_, bytes + done, n - done);
    if (moved < 0 && errno == EINTR) continue;
    if (moved <= 0) return moved < 0 ? errno : ENOSPC;
    done += std::size_t(moved);
  }
  return 0;
}

int ScratchReplacement::Commit() {
  if (fd_ < 0) return EBADF;
  // A file system without fsync (EINVAL) still gets the rename.
  int error = ::fsync(fd_) != 0 && errno != EINVAL ? errno : 0;
  const int closed = ::close(fd_) == 0 ? 0 : errno;
  fd_ = -1;
  if (!error) error = closed;
  // A new target was written under its own name, so there is nothing to rename.
  if (!error && written_ != target_ && ::rename(written_.c_str(), target_.c_str()) != 0) error = errno;
  if (error) ::unlink(written_.c_str());
  target_.clear();
  written_.clear();
  return error;
}

void ScratchReplacement::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // After Commit written_ is empty, so the destructor's call leaves the finished file alone.
  if (!written_.empty()) ::unlink(written_.c_str());
  target_.clear();
  written_.clear();
}

}  // namespace host
