#include "search/reader_pool.h"

#include <algorithm>

#include "platform/dos/dos_error.h"
#include "platform/dos/host_file_system.h"

TReaderPool::TReaderPool(const TTextPattern& pattern, unsigned threads)
    : pattern_(pattern), readers_(std::max(1u, threads)) {
  for (unsigned i = 0; i < readers_; ++i) threads_.emplace_back([this, i] { Work(i); });
}

TReaderPool::~TReaderPool() {
  Stop();
  for (std::thread& t : threads_) t.join();
}

unsigned TReaderPool::DefaultThreads() {
  return std::clamp(unsigned(dos::HostProcessors()), 2u, 8u);
}

std::shared_ptr<TReaderPool::Job> TReaderPool::MakeJob(std::shared_ptr<dos::DirectoryFiles> dir, std::string name,
                                                       bool listedAsFile) {
  auto job = std::make_shared<Job>();
  job->dir = std::move(dir);
  job->name = std::move(name);
  job->listedAsFile = listedAsFile;
  return job;
}

void TReaderPool::Submit(const std::vector<std::shared_ptr<Job>>& jobs) {
  if (jobs.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.insert(queue_.end(), jobs.begin(), jobs.end());
  }
  if (jobs.size() == 1)
    work_.notify_one();
  else
    work_.notify_all();
}

bool TReaderPool::WaitFor(const Job& job, std::chrono::milliseconds timeout) {
  if (job.outcome.load(std::memory_order_acquire) >= 0) return true;
  std::unique_lock<std::mutex> lock(mutex_);
  waitedFor_.store(&job);
  const bool done = done_.wait_for(lock, timeout, [&] { return job.outcome.load() >= 0; });
  waitedFor_.store(nullptr);
  return done;
}

void TReaderPool::Stop() {
  std::deque<std::shared_ptr<Job>> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    dropped.swap(queue_);
    for (auto& job : dropped) job->outcome.store(int(TScanOutcome::Stopped), std::memory_order_release);
  }
  work_.notify_all();
  spare_.notify_all();
  done_.notify_all();
}

void TReaderPool::WakeAllReaders() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (awake_ >= readers_) return;
    awake_ = readers_;
  }
  spare_.notify_all();
  work_.notify_all();
}

void TReaderPool::Work(unsigned index) {
  // Readers open and close a file after another, side by side: each with a
  // descriptor table of its own, so that they do not take turns at one.
  dos::UseOwnDescriptorTable();
  std::vector<unsigned char> buffer;
  const auto goOn = [this] { return !stop_.load(std::memory_order_relaxed); };
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      while (!stop_ && (index >= awake_ || queue_.empty())) (index >= awake_ ? spare_ : work_).wait(lock);
      if (stop_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    TScanOutcome outcome = TScanOutcome::Unreadable;
    try {
      const std::unique_ptr<dos::FileStream> file = job->dir->OpenForRead(job->name, job->listedAsFile);
      if (file->Size() >= kLargeFile) WakeAllReaders();
      outcome = ScanStream(*file, pattern_, buffer, goOn);
    } catch (const dos::EInOutError& e) {
      // A file that went away since its directory was listed was never there to read.
      outcome = (e.ErrorCode == dos::deFileNotFound || e.ErrorCode == dos::dePathNotFound) ? TScanOutcome::NotFound
                                                                                           : TScanOutcome::Unreadable;
    }
    job->dir.reset();  // the directory is held only while its files wait to be read
    job->outcome.store(int(outcome));
    // Only the job the walk waits for wakes it: a wake per file would cost
    // more than reading a small file. The walk names the job, then checks
    // its outcome under the lock before it sleeps; this stores the outcome,
    // then looks at the name (both sequentially consistent), so either the
    // walk sees the outcome or this sees the name, and taking the lock then
    // means the walk is either not asleep yet or will be woken.
    if (waitedFor_.load() == job.get()) {
      { std::lock_guard<std::mutex> lock(mutex_); }
      done_.notify_all();
    }
  }
}
