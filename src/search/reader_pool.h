#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos/file_system.h"
#include "search/text_finder.h"

// Worker threads that look for the text in files while the walk goes on,
// for drives whose files may be read by several threads at once. Files are
// handed in in the walk's order; the walk takes the outcomes back in that
// same order, so results still appear in the walk's order.
class TReaderPool {
 public:
  // One file to look into: its directory (shared by the files of one
  // directory, and let go once the file is read) and its name.
  struct Job {
    std::shared_ptr<dos::DirectoryFiles> dir;
    std::string name;
    bool listedAsFile = false;  // the listing showed a regular file, not a link
    std::atomic<int> outcome{-1};  // a TScanOutcome once done
  };

  TReaderPool(const TTextPattern& pattern, unsigned threads);
  ~TReaderPool();  // stops the reading and joins the threads
  TReaderPool(const TReaderPool&) = delete;
  TReaderPool& operator=(const TReaderPool&) = delete;

  // A job for one file, not yet handed in.
  static std::shared_ptr<Job> MakeJob(std::shared_ptr<dos::DirectoryFiles> dir, std::string name, bool listedAsFile);
  // Hands in jobs, all at once (the files of one directory).
  void Submit(const std::vector<std::shared_ptr<Job>>& jobs);
  // Waits until the job is done, at most `timeout`; true when it is.
  bool WaitFor(const Job& job, std::chrono::milliseconds timeout);
  // Ends the reading: jobs not started end Stopped, running ones at their
  // next block.
  void Stop();

  // The number of threads for this machine.
  static unsigned DefaultThreads();

  // Readers that take files from the start. The others join in once a
  // file of kLargeFile bytes or more comes up: side by side, threads that
  // open and close small files cost the kernel more processor time than
  // one does (on 200,000 files of a few KB two readers take a fifth more
  // than one, for half the time), while large files are read the faster
  // the more threads read them.
  static constexpr unsigned kFirstReaders = 1;
  static constexpr std::int64_t kLargeFile = 1 << 20;

 private:
  void Work(unsigned index);
  void WakeAllReaders();

  const TTextPattern& pattern_;
  std::mutex mutex_;
  std::condition_variable work_, done_;
  std::condition_variable spare_;  // readers not yet taking files wait here
  const unsigned readers_;          // how many threads there are
  unsigned awake_ = kFirstReaders;  // readers with an index below take files; under the lock
  std::deque<std::shared_ptr<Job>> queue_;
  std::atomic<bool> stop_{false};
  std::atomic<const Job*> waitedFor_{nullptr};  // the job the walk waits for: it wakes the walk when done
  std::vector<std::thread> threads_;
};
