#include "search/reader_pool.h"

#include <algorithm>

#include "platform/dos/dos_error.h"

TReaderPool::TReaderPool(const TTextPattern& pattern, unsigned threads) : pattern_(pattern) {
  for (unsigned i = 0; i < std::max(1u, threads); ++i) threads_.emplace_back([this] { Work(); });
}

TReaderPool::~TReaderPool() {
  Stop();
  for (std::thread& t : threads_) t.join();
}

unsigned TReaderPool::DefaultThreads() { return std::clamp(std::thread::hardware_concurrency(), 2u, 8u); }

std::shared_ptr<TReaderPool::Job> TReaderPool::Submit(dos::FileSystem& fs, std::shared_ptr<const dos::RelPath> dir,
                                                      std::string name) {
  auto job = std::make_shared<Job>();
  job->fs = &fs;
  job->dir = std::move(dir);
  job->name = std::move(name);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(job);
  }
  work_.notify_one();
  return job;
}

bool TReaderPool::WaitFor(const Job& job, std::chrono::milliseconds timeout) {
  if (job.outcome.load(std::memory_order_acquire) >= 0) return true;
  std::unique_lock<std::mutex> lock(mutex_);
  return done_.wait_for(lock, timeout, [&] { return job.outcome.load(std::memory_order_acquire) >= 0; });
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
  done_.notify_all();
}

void TReaderPool::Work() {
  std::vector<unsigned char> buffer;
  dos::RelPath path;
  const auto goOn = [this] { return !stop_.load(std::memory_order_relaxed); };
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_.wait(lock, [&] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    TScanOutcome outcome = TScanOutcome::Unreadable;
    path = *job->dir;
    path.push_back(job->name);
    try {
      const std::unique_ptr<dos::FileStream> file = job->fs->Open(path, dos::OpenMode::Read);
      outcome = ScanStream(*file, pattern_, buffer, goOn);
    } catch (const dos::EInOutError& e) {
      // A file that went away since its directory was listed was never there to read.
      outcome = (e.ErrorCode == dos::deFileNotFound || e.ErrorCode == dos::dePathNotFound) ? TScanOutcome::NotFound
                                                                                           : TScanOutcome::Unreadable;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job->outcome.store(int(outcome), std::memory_order_release);
    }
    done_.notify_all();
  }
}
