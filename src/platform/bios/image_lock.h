#pragma once
// One writer at a time on a disk image file: open file description locks
// (F_OFD_SETLK) over the whole file, shared while an operation reads the
// image and exclusive while it changes it, taken for the span of one
// operation and given up after it.
//
// The locks meet those of QEMU (block/file-posix.c, locking=auto). QEMU
// holds shared (F_RDLCK) locks on single bytes: 100 + bit for each
// permission it holds and 200 + bit for each it does not share (bit 0
// consistent read, 1 write, 2 write unchanged, 3 resize, ...), and before
// taking them it asks F_OFD_GETLK whether a write lock on the bytes that
// would conflict could be had. So while QEMU has the image as a writable
// disk, an exclusive lock here cannot be had (its shared byte locks lie in
// the whole file), a shared one can (shared locks never conflict); and
// while either lock is held here, QEMU refuses to open the image. Since a
// lock over the whole file is ours and a lock of a few bytes is another
// program's, a hold waits for the first (another Holmvale operation ends
// soon) and is refused at once for the second (an emulator holds its disk
// for as long as it runs).
//
// Within one process the holds of one lock also pass through one mutex,
// so threads using the same image take turns; holds nest within a thread.
#include <chrono>
#include <functional>
#include <mutex>

namespace bios {

enum class LockMode { kShared, kExclusive };

enum class LockStatus {
  kHeld,   // the operation may go on
  kInUse,  // another program holds a lock that conflicts (after the wait, for another Holmvale)
};

// How long a hold waits for another Holmvale operation on the image
// before it is refused.
inline constexpr std::chrono::milliseconds kDefaultLockWait{3000};

// The lock of one open image file. It never closes the descriptor: the
// owner detaches it first (closing a descriptor drops its locks).
class ImageLock {
 public:
  // One hold: released when the guard goes (or by Release). Guards of one
  // lock are released on the thread that took them, innermost first.
  class Guard {
   public:
    // A guard that holds nothing and lets the operation go on: what a
    // device without locks gives.
    Guard() = default;
    Guard(Guard&& other) noexcept;
    Guard& operator=(Guard&& other) noexcept;
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() { Release(); }

    bool Held() const { return status_ == LockStatus::kHeld; }
    LockStatus Status() const { return status_; }
    // Whether this hold took the lock afresh (no other hold of the lock was
    // held when it was taken): another program may have changed the image
    // since this process last looked at it.
    bool Fresh() const { return fresh_; }
    // Runs `fn` when the hold ends, while the lock is still held: work the
    // holder put off until the end of its span (it must not throw). Only a
    // held guard runs it; several run the last given first.
    void OnRelease(std::function<void()> fn);
    void Release();

   private:
    friend class ImageLock;
    Guard(ImageLock* lock, LockMode mode, LockStatus status, bool fresh)
        : lock_(lock), mode_(mode), status_(status), fresh_(fresh) {}
    ImageLock* lock_ = nullptr;
    LockMode mode_ = LockMode::kShared;
    LockStatus status_ = LockStatus::kHeld;
    bool fresh_ = false;
    std::function<void()> onRelease_;
  };

  ImageLock() = default;
  ImageLock(const ImageLock&) = delete;
  ImageLock& operator=(const ImageLock&) = delete;

  // The descriptor the lock is taken on (-1: none; holds then lock
  // nothing). A descriptor not open for writing takes shared locks only,
  // also for exclusive holds (nothing can be written through it). Holds
  // still taken by this thread carry over to the new descriptor as far as
  // its file can be locked.
  void Attach(int fd, bool writable);
  // Gives up every lock on the descriptor, which the owner closes next.
  void Detach();

  // Takes a hold: waits for the process's other threads, and up to Wait()
  // for another process's whole-file lock. An exclusive hold inside a
  // shared one of this thread turns the lock exclusive (atomically; it may
  // be refused when another process holds a shared lock the whole wait).
  // A file system that keeps no locks lets every hold through unlocked.
  [[nodiscard]] Guard Hold(LockMode mode);
  // Whether this thread holds the lock (any hold).
  bool HeldHere();
  // Takes this thread's turn among the process's threads without locking
  // the file: for changing what the lock is attached to.
  [[nodiscard]] std::unique_lock<std::recursive_mutex> TakeTurn() {
    return std::unique_lock<std::recursive_mutex>(mutex_);
  }

  std::chrono::milliseconds Wait() const { return wait_; }
  void SetWait(std::chrono::milliseconds wait) { wait_ = wait; }

  // Whether a lock held through another open file description of the
  // file keeps a hold of `mode` from being taken now (F_OFD_GETLK; no lock
  // is taken). False when the file system keeps no locks.
  static bool Conflicts(int fd, LockMode mode);

 private:
  enum class Level { kNone, kShared, kExclusive };
  // The lock the holds now taken need on the file.
  Level Needed() const;
  // Sets the file's lock to Needed(), waiting as Hold says when it grows.
  LockStatus Apply();
  LockStatus Take(Level level);
  void ReleaseHold(LockMode mode);

  std::recursive_mutex mutex_;
  int fd_ = -1;
  bool writable_ = false;
  int shared_ = 0;     // holds now taken (all by the thread that owns mutex_)
  int exclusive_ = 0;
  Level level_ = Level::kNone;  // the lock the descriptor holds now
  std::chrono::milliseconds wait_ = kDefaultLockWait;
};

// Locks a file exclusively over its whole length at once, without waiting:
// for a file no other program knows yet (a scratch image about to take an
// image's name). True when locked, or when its file system keeps no locks.
bool LockWholeFile(int fd);

}  // namespace bios
