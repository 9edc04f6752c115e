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
// file system works on each create; a few copies side by side finish the
// tree in a fraction of the time.
//
// Each file is copied the way a single copy to a new name is: the source
// must be a regular file (devices, fifos and sockets are never opened), the
// destination is made by an exclusive create, which never replaces an
// entry, and removed again when the copy fails or is stopped part-way. A
// copy that fails in any way leaves nothing behind and is reported as
// failed, without a reason: the caller copies it again the ordinary way,
// which either succeeds or says what went wrong.
//
// The files of one destination directory are copied by one worker at a
// time, in the order they were added: workers creating files in one
// directory side by side would only wait for its lock in turn (and spend
// the processors' time spinning on it), so they work on different
// directories instead. Each worker has a descriptor table of its own
// (UseOwnDescriptorTable), as it only opens and closes its own files.
//
// Every member is called from one thread, the one that made the queue.
class HostCopyQueue {
 public:
  struct Outcome {
    std::size_t tag;  // the caller's tag of the job
    bool copied;      // false: nothing of it is left at the destination
  };

  // As many workers as there are processors, up to kMostWorkers.
  HostCopyQueue();
  // Every create and every file's first blocks go through the one file
  // system's journal and allocation, whichever directory they are in:
  // on a tree of 20,000 small files a third and a fourth worker shorten
  // the copy by a third, at a fifth more processor time than two take
  // (which is about what cp -r takes alone).
  static constexpr std::size_t kMostWorkers = 2;
  // Whether the processors are more than one; on one the workers would
  // only take turns with the caller.
  static bool Worthwhile();
  // Stops (see Stop) and waits for the workers.
  ~HostCopyQueue();
  HostCopyQueue(const HostCopyQueue&) = delete;
  HostCopyQueue& operator=(const HostCopyQueue&) = delete;

  // Queues a copy of the host file from to the host path to, whose name
  // must be free. listedAsFile: from's directory listing has just shown a
  // regular file, not a link (see OpenHostFileToRead).
  void Add(std::string from, std::string to, std::size_t tag, bool listedAsFile = false);
  // Jobs queued or under way whose outcomes have not been taken.
  std::size_t Pending() const { return pending_; }
  // Waits up to milliseconds until at least count outcomes wait to be
  // taken (the workers wake the caller only then, not for each copy).
  void WaitForOutcomes(std::size_t count, int milliseconds);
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
    bool listedAsFile;
  };
  // The jobs of one destination directory, in order, added one after the
  // other; taken by one worker at a time.
  struct Lane {
    std::string dir;
    std::deque<Job> jobs;
    bool taken = false;
  };
  void Work();
  Lane* FreeLane();  // a lane with jobs that no worker has; under the lock

  std::mutex mutex_;
  std::condition_variable work_, done_;
  std::deque<Lane> lanes_;  // a deque: a lane stays where it is while a worker has it
  std::vector<Outcome> outcomes_;
  std::size_t wanted_ = 0;   // the outcomes the caller waits for, 0 when it does not
  std::size_t pending_ = 0;  // touched only by the caller's thread
  std::size_t running_ = 0;  // workers that have a lane
  std::atomic<bool> stopping_{false};  // seen by copies under way between chunks
  std::vector<std::thread> workers_;
};

}  // namespace dos
