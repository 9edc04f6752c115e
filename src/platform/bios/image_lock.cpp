#include "platform/bios/image_lock.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace bios {

namespace {

using Clock = std::chrono::steady_clock;

// The first pause between two tries at a busy lock, and the longest: a
// Holmvale operation on a floppy image takes milliseconds.
constexpr std::chrono::milliseconds kFirstPause{1};
constexpr std::chrono::milliseconds kLongestPause{16};

struct flock WholeFile(short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;  // to the end of the file, however long it grows
  return fl;
}

// Whether the file system keeps no locks for this file (some network and
// FUSE file systems): then nothing can be locked, and nothing is refused.
bool Unsupported(int err) { return err == EINVAL || err == ENOLCK || err == EOPNOTSUPP || err == ENOSYS; }

}  // namespace

ImageLock::Guard::Guard(Guard&& other) noexcept
    : lock_(other.lock_),
      mode_(other.mode_),
      status_(other.status_),
      fresh_(other.fresh_),
      onRelease_(std::move(other.onRelease_)) {
  other.lock_ = nullptr;
}

ImageLock::Guard& ImageLock::Guard::operator=(Guard&& other) noexcept {
  if (this != &other) {
    Release();
    lock_ = other.lock_;
    mode_ = other.mode_;
    status_ = other.status_;
    fresh_ = other.fresh_;
    onRelease_ = std::move(other.onRelease_);
    other.lock_ = nullptr;
  }
  return *this;
}

void ImageLock::Guard::OnRelease(std::function<void()> fn) {
  if (onRelease_)
    fn = [first = std::move(fn), then = std::move(onRelease_)] {
      first();
      then();
    };
  onRelease_ = std::move(fn);
}

void ImageLock::Guard::Release() {
  if (!lock_) return;
  if (onRelease_) {
    const std::function<void()> last = std::move(onRelease_);
    onRelease_ = nullptr;
    last();
  }
  ImageLock* lock = lock_;
  lock_ = nullptr;
  lock->ReleaseHold(mode_);
}

void ImageLock::Attach(int fd, bool writable) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  fd_ = fd;
  writable_ = writable;
  level_ = Level::kNone;
  Apply();
}

void ImageLock::Detach() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (fd_ >= 0 && level_ != Level::kNone) {
    struct flock fl = WholeFile(F_UNLCK);
    ::fcntl(fd_, F_OFD_SETLK, &fl);
  }
  fd_ = -1;
  level_ = Level::kNone;
}

ImageLock::Guard ImageLock::Hold(LockMode mode) {
  mutex_.lock();
  const bool fresh = shared_ + exclusive_ == 0;
  int& count = mode == LockMode::kExclusive ? exclusive_ : shared_;
  ++count;
  const LockStatus status = Apply();
  if (status != LockStatus::kHeld) {
    // Refused: the descriptor keeps the lock it had, which the other holds need.
    --count;
    mutex_.unlock();
    return Guard(nullptr, mode, status, false);
  }
  return Guard(this, mode, status, fresh);
}

bool ImageLock::HeldHere() {
  // Another thread owning the mutex holds the lock, this one does not.
  const std::unique_lock<std::recursive_mutex> lock(mutex_, std::try_to_lock);
  return lock.owns_lock() && shared_ + exclusive_ > 0;
}

void ImageLock::ReleaseHold(LockMode mode) {
  --(mode == LockMode::kExclusive ? exclusive_ : shared_);
  Apply();  // a smaller lock, or none: never waits, never refused
  mutex_.unlock();
}

ImageLock::Level ImageLock::Needed() const {
  if (fd_ < 0 || shared_ + exclusive_ == 0) return Level::kNone;
  return exclusive_ > 0 && writable_ ? Level::kExclusive : Level::kShared;
}

LockStatus ImageLock::Apply() {
  const Level needed = Needed();
  if (fd_ < 0 || needed == level_) return LockStatus::kHeld;
  return Take(needed);
}

LockStatus ImageLock::Take(Level level) {
  const short type = level == Level::kExclusive ? F_WRLCK : level == Level::kShared ? F_RDLCK : F_UNLCK;
  struct flock fl = WholeFile(type);
  const bool shrinks = level == Level::kNone || (level == Level::kShared && level_ == Level::kExclusive);
  const Clock::time_point deadline = Clock::now() + wait_;
  std::chrono::milliseconds pause = kFirstPause;
  for (;;) {
    if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0 || shrinks) break;
    const int err = errno;
    if (err == EINTR) continue;
    if (Unsupported(err)) break;
    if (err != EAGAIN && err != EACCES) return LockStatus::kInUse;
    // Who is in the way: a lock over the whole file is another Holmvale
    // operation, worth waiting for; any other (an emulator's byte locks)
    // stays as long as its program runs.
    struct flock holder = WholeFile(type);
    if (::fcntl(fd_, F_OFD_GETLK, &holder) != 0) return LockStatus::kInUse;
    const bool wholeFile = holder.l_start == 0 && holder.l_len == 0;
    if (holder.l_type != F_UNLCK && !wholeFile) return LockStatus::kInUse;
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return LockStatus::kInUse;
    if (holder.l_type == F_UNLCK) continue;  // given up in the meantime
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, kLongestPause);
  }
  level_ = level;
  return LockStatus::kHeld;
}

bool ImageLock::Conflicts(int fd, LockMode mode) {
  struct flock probe = WholeFile(mode == LockMode::kExclusive ? F_WRLCK : F_RDLCK);
  return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

}  // namespace bios

namespace bios {

bool LockWholeFile(int fd) {
  struct flock fl = WholeFile(F_WRLCK);
  while (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
    if (errno == EINTR) continue;
    return Unsupported(errno);
  }
  return true;
}

}  // namespace bios
