#include "search/reader_pool.h"

#include <sched.h>

#include <algorithm>

#include "platform/dos/dos_error.h"

TReaderPool::TReaderPool(const TTextPattern& pattern, unsigned threads) : pattern_(pattern) {
  for (unsigned i = 0; i < std::max(1u, threads); ++i) threads_.emplace_back([this] { Work(); });
}

TReaderPool::~TReaderPool() {
  Stop();
  for (std::thread& t : threads_) t.join();
}

unsigned TReaderPool::DefaultThreads() {
  // The processors this process may run on (a CPU set or container can
  // give it fewer than the machine has).
  unsigned cpus = std::thread::hardware_concurrency();
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) cpus = unsigned(CPU_COUNT(&set));
  return std::clamp(cpus, 2u, 8u);
}

std::shared_ptr<TReaderPool::Job> TReaderPool::MakeJob(dos::FileSystem& fs, std::shared_ptr<const dos::RelPath> dir,
                                                       std::string name) {
  auto job = std::make_shared<Job>();
  job->fs = &fs;
  job->dir = std::move(dir);
  job->name = std::move(name);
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
  waiting_ = true;
  const bool done = done_.wait_for(lock, timeout, [&] { return job.outcome.load() >= 0; });
  waiting_ = false;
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
    job->outcome.store(int(outcome));
    // The walk checks the outcome under the lock before it sleeps, so taking
    // the lock here means it is either not asleep yet or will be woken.
    if (waiting_) {
      { std::lock_guard<std::mutex> lock(mutex_); }
      done_.notify_all();
    }
  }
}
