#include "platform/fuse/drive_server.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/fuse/drive_operations.h"
#include "platform/fuse/stale_mount.h"

namespace hvfuse {

DriveServer::DriveServer(dos::FileSystem& fs, Options options)
    : fs_(fs), options_(std::move(options)), stopFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

DriveServer::~DriveServer() {
  Unmount();
  if (stopFd_ >= 0) ::close(stopFd_);
}

bool DriveServer::Mount(const std::string& dir, std::string& error) {
  if (fuse_) {
    error = "already mounted";
    return false;
  }
  if (::access("/dev/fuse", R_OK | W_OK) != 0) {
    error = "/dev/fuse cannot be used";
    return false;
  }
  if (!ClearStaleMount(dir)) {
    error = dir + " holds a mount whose server is gone, and it could not be unmounted";
    return false;
  }
  // Short caches: the window and other programs change the disk too, so
  // the kernel asks again soon rather than trusting what it saw.
  std::string opts = "fsname=" + options_.fsName + ",subtype=holmvale,default_permissions";
  if (options_.readOnly) opts += ",ro";
  std::vector<const char*> argv = {"holmvale", "-o", opts.c_str(), "-o",
                                   "entry_timeout=1,attr_timeout=1,negative_timeout=0"};
  fuse_args args = FUSE_ARGS_INIT(int(argv.size()), const_cast<char**>(argv.data()));
  fuse_ = fuse_new(&args, &DriveOperations(), sizeof(fuse_operations), this);
  if (!fuse_) {
    error = "FUSE refused the options";
    return false;
  }
  if (fuse_mount(fuse_, dir.c_str()) != 0) {
    fuse_destroy(fuse_);
    fuse_ = nullptr;
    error = "cannot mount on " + dir;
    return false;
  }
  dir_ = dir;
  return true;
}

bool DriveServer::Run() {
  if (!fuse_) return false;
  fuse_session* se = fuse_get_session(fuse_);
  fuse_buf buf{};
  bool ok = true;
  pollfd fds[2] = {{fuse_session_fd(se), POLLIN, 0}, {stopFd_, POLLIN, 0}};
  while (!fuse_session_exited(se)) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (fds[1].revents) break;
    const int got = fuse_session_receive_buf(se, &buf);
    if (got == -EINTR || got == -EAGAIN) continue;
    if (got <= 0) {  // 0 or -ENODEV: unmounted from outside
      ok = got == 0 || got == -ENODEV;
      break;
    }
    fuse_session_process_buf(se, &buf);
  }
  std::free(buf.mem);
  std::uint64_t drained;
  while (::read(stopFd_, &drained, sizeof drained) > 0) {
  }
  return ok;
}

void DriveServer::Stop() {
  const std::uint64_t one = 1;
  if (stopFd_ >= 0) (void)!::write(stopFd_, &one, sizeof one);
}

void DriveServer::Unmount() {
  if (!fuse_) return;
  fuse_unmount(fuse_);
  fuse_destroy(fuse_);
  fuse_ = nullptr;
}

}  // namespace hvfuse
