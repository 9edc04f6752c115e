#include "fileops/CopyLoop.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "fileops/FileCopy.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/file_system.h"
#include "platform/vcl/application.h"

namespace {

// The kernel copies a larger chunk per call: it costs no buffer, and at
// disk speeds it still leaves messages handled many times a second.
constexpr std::size_t KernelChunkSize = std::size_t(8) << 20;

struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// The kernel's copy between two host files opened again by path (the
// streams, opened by the DOS layer, have made their checks). Returns the
// bytes copied, or -1 when the file systems cannot copy this way and not
// one byte has been copied yet.
std::int64_t KernelCopy(const std::string& from, const std::string& to, std::int64_t size) {
  const Fd in{::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
  const Fd out{::open(to.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY)};
  struct stat st;
  if (in.fd < 0 || out.fd < 0 || ::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  std::int64_t copied = 0;
  for (;;) {
    const ssize_t n = ::copy_file_range(in.fd, nullptr, out.fd, nullptr, KernelChunkSize, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (copied == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                          errno == EBADF || errno == EPERM))
        return -1;
      dos::RaiseFromErrno(errno);
    }
    copied += n;
    vcl::Application::ProcessMessages();
    StopPoint();
    // The kernel may copy less than asked before the end; only the end of
    // the file (or nothing more to read) is a short read here.
    if (n == 0 || (std::size_t(n) < KernelChunkSize && copied >= size)) break;
  }
  return copied;
}

}  // namespace

std::int64_t CopyChunks(dos::FileStream& In, dos::FileStream& Out, const std::optional<std::string>& HostIn,
                        const std::optional<std::string>& HostOut, std::int64_t Size) {
  if (HostIn && HostOut) {
    const std::int64_t copied = KernelCopy(*HostIn, *HostOut, Size);
    if (copied >= 0) return copied;
  }
  const std::unique_ptr<char[]> buffer(new char[ChunkSize]);
  std::int64_t copied = 0;
  for (;;) {
    const std::size_t n = In.Read(buffer.get(), ChunkSize);
    if (n > 0) {
      Out.Write(buffer.get(), n);
      copied += std::int64_t(n);
    }
    vcl::Application::ProcessMessages();
    StopPoint();
    if (n < ChunkSize) break;
  }
  return copied;
}
