#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dos {

// Copies regular host files to new names on worker threads. Copying a tree
// of small files one after the other leaves the processors idle while the
// file system works on each create and rename; a few copies side by side
// finish the tree in a fraction of the time.
//
// Each file is copied the way a single copy is: the source must be a
// regular file (devices, fifos and sockets are never opened), the data goes
// into a scratch file made in the destination's directory, which is renamed
// to the destination's name only once it is whole; the rename never
// replaces an entry. A copy that fails in any way leaves nothing behind and
// is reported as failed, without a reason: the caller copies it again the
// ordinary way, which either succeeds or says what went wrong.
//
// Every member is called from one thread, the one that made the queue.
class HostCopyQueue {
 public:
  struct Outcome {
    std::size_t tag;  // the caller's tag of the job
    bool copied;      // false: nothing of it is left at the destination
  };

  // As many workers as copy side by side to advantage, up to four: more
  // only contend for the destination's directories.
  HostCopyQueue();
  // Whether the processors are more than one; on one the workers would
  // only take turns with the caller.
  static bool Worthwhile();
  // Stops (see Stop) and waits for the workers.
  ~HostCopyQueue();
  HostCopyQueue(const HostCopyQueue&) = delete;
  HostCopyQueue& operator=(const HostCopyQueue&) = delete;

  // Queues a copy of the host file from to the host path to, whose name
  // must be free.
  void Add(std::string from, std::string to, std::size_t tag);
  // Jobs queued or under way whose outcomes have not been taken.
  std::size_t Pending() const { return pending_; }
  // Waits up to milliseconds for an outcome not yet taken.
  void WaitForOutcome(int milliseconds);
  // The outcomes that have come in since the last call, in no set order.
  std::vector<Outcome> TakeOutcomes();
  // Drops the jobs not started (their outcomes say not copied) and has the
  // ones under way stop at their next chunk, leaving nothing behind; waits
  // for them. The queue takes no jobs after it.
  void Stop();

 private:
  struct Job {
    std::string from, to;
    std::size_t tag;
  };
  void Work(std::size_t worker);

  std::mutex mutex_;
  std::condition_variable work_, done_;
  std::deque<Job> jobs_;
  std::vector<Outcome> outcomes_;
  std::size_t pending_ = 0;  // touched only by the caller's thread
  std::size_t running_ = 0;
  std::atomic<bool> stopping_{false};  // seen by copies under way between chunks
  std::vector<std::thread> workers_;
};

}  // namespace dos
