/*
 * Wraps POSIX calls for host files and turns each failure into a returned errno value instead of
 * an exception. A HostFile owns one descriptor: OpenRegular fills it, ReadExactly and WriteExactly
 * share the MoveExactly loop over it, and Close or the destructor gives it up. ReadWholeHostFile
 * borrows that descriptor for its own chunked reads, while ReplaceHostFile goes through a
 * HostReplacement, so the target changes only at Commit.
 */
#include "platform/dos/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace dos {

HostFileInfo QueryHostFile(const std::string& path) {
  HostFileInfo info;
  struct stat st {};
  // Any failed lookup counts as Missing, a directory that may not be searched included; only the
  // errno tells it from a name that does not exist.
  if (::stat(path.c_str(), &st) != 0) {
    info.error = errno;
    return info;
  }
  info.kind = S_ISREG(st.st_mode) ? HostFileKind::Regular
              : S_ISDIR(st.st_mode) ? HostFileKind::Directory
                                    : HostFileKind::Other;
  info.size = std::uint64_t(st.st_size);
  info.ownerWritable = (st.st_mode & S_IWUSR) != 0;
  return info;
}

bool HostDirectoryWritable(const std::string& dir) { return ::access(dir.c_str(), W_OK) == 0; }

int CreateNewHostFile(const std::string& path, std::uint64_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return errno;
  // A file extended by ftruncate reads as zeros.
  const int error = ::ftruncate(fd, off_t(size)) == 0 ? 0 : errno;
  ::close(fd);
  // The exclusive create above proves the file is this call's own, so the unlink cannot take an
  // older one.
  if (error) ::unlink(path.c_str());
  return error;
}

int HostFile::OpenRegular(const std::string& path) {
  Close();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno;
  struct stat st;
  // The status comes from the open descriptor, not the path, so the file checked is the file read
  // even if the name is swapped meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return EACCES;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fd_ = fd;
  return 0;
}

int ReadWholeHostFile(const std::string& path, std::string& text) {
  HostFile file;
  if (const int error = file.OpenRegular(path)) return error;
  // A failed open leaves the caller's text as it was; a read error later leaves the part read so
  // far.
  text.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(file.fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    text.append(buffer, std::size_t(n));
  }
}

namespace {

// Moves exactly n bytes by repeated calls of step (read or write at an
// offset into the piece), retrying interrupted calls. A call that moves
// nothing gives `atEnd`; after any failure the file position goes back to
// where it was, so a partial piece is neither consumed nor half-written.
template <class Step>
int MoveExactly(int fd, std::size_t n, int atEnd, Step step) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t moved = step(done);
    if (moved < 0 && errno == EINTR) continue;
    if (moved <= 0) {
      // The errno is saved before lseek can overwrite it. With n 512, a read of 200 bytes and then
      // 0 seeks back 200 and returns atEnd.
      const int result = moved < 0 ? errno : atEnd;
      if (done) ::lseek(fd, -off_t(done), SEEK_CUR);
      return result;
    }
    done += std::size_t(moved);
  }
  return 0;
}

}  // namespace

int HostFile::ReadExactly(void* data, std::size_t n) {
  auto* bytes = static_cast<unsigned char*>(data);
  return MoveExactly(fd_, n, kEndOfFile, [&](std::size_t done) { return ::read(fd_, bytes + done, n - done); });
}

int HostFile::WriteExactly(const void* data, std::size_t n) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  return MoveExactly(fd_, n, ENOSPC, [&](std::size_t done) { return ::write(fd_, bytes + done, n - done); });
}

int HostFile::Close() {
  if (fd_ < 0) return 0;
  const int fd = fd_;
  // Cleared before the close, so a failed close is never repeated on a number the system may have
  // reused.
  fd_ = -1;
  return ::close(fd) == 0 ? 0 : errno;
}

int HostReplacement::Begin(const std::string& target, unsigned mode) { return file_.Begin(target, mode); }

int ReplaceHostFile(const std::string& target, std::string_view text, unsigned mode) {
  HostReplacement file;
  if (const int error = file.Begin(target, mode)) return error;
  // Returning early destroys the replacement, which abandons the scratch file.
  if (const int error = file.Write(text.data(), text.size())) return error;
  return file.Commit();
}

}  // namespace dos
