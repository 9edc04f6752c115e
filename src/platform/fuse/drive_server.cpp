#include "platform/fuse/drive_server.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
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
  if (!ClearStaleMount(dir, &error)) return false;
  // Short caches: the window and other programs change the disk too, so
  // the kernel asks again soon rather than trusting what it saw.
  std::string opts = "fsname=" + options_.fsName + ",subtype=" + kMountSubtype + ",default_permissions";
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

namespace {

// The hold of the drive a burst of requests (a tree copied in) shares, so
// that what the volume read stays good from one request to the next
// instead of being checked, and often read, afresh for each. It ends when
// the requests pause, and after a short span, with a rest before the
// next, so that other programs and the window get their turn.
class BurstHold {
 public:
  static constexpr int kPauseMs = 1;  // no request for this long: a pause

  BurstHold(dos::FileSystem& fs, bool change) : fs_(fs), change_(change) {}
  bool Held() const { return span_ != nullptr; }
  // Before a request: the hold taken, kept, or given up for a rest.
  void BeforeRequest() {
    const Clock::time_point now = Clock::now();
    if (span_ && now - start_ >= kSpan) {
      span_.reset();
      restEnd_ = now + kRest;
    }
    if (span_ || now < restEnd_) return;
    span_ = fs_.HoldSpan(change_);
    start_ = Clock::now();
    // Refused (after the lock's wait): another program holds the drive for
    // long, and each request waits for its own hold for a while.
    if (!span_) restEnd_ = start_ + kAfterRefusal;
  }
  void Pause() { span_.reset(); }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kSpan{20}, kRest{5}, kAfterRefusal{10000};

  dos::FileSystem& fs_;
  const bool change_;
  std::unique_ptr<dos::FileSystem::HeldSpan> span_;
  Clock::time_point start_, restEnd_;
};

}  // namespace

bool DriveServer::Run() {
  if (!fuse_) return false;
  fuse_session* se = fuse_get_session(fuse_);
  fuse_buf buf{};
  bool ok = true;
  pollfd fds[2] = {{fuse_session_fd(se), POLLIN, 0}, {stopFd_, POLLIN, 0}};
  BurstHold burst(fs_, !options_.readOnly);
  while (!fuse_session_exited(se)) {
    const int ready = ::poll(fds, 2, burst.Held() ? BurstHold::kPauseMs : -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (ready == 0) {
      burst.Pause();
      continue;
    }
    if (fds[1].revents) break;
    const int got = fuse_session_receive_buf(se, &buf);
    if (got == -EINTR || got == -EAGAIN) continue;
    if (got <= 0) {  // 0 or -ENODEV: unmounted from outside
      ok = got == 0 || got == -ENODEV;
      break;
    }
    burst.BeforeRequest();
    fuse_session_process_buf(se, &buf);
  }
  burst.Pause();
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
