#include "platform/dos/host_copy_queue.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>

#include "platform/dos/dos_error.h"
#include "platform/dos/file_system.h"
#include "platform/dos/host_file_system.h"

namespace dos {

namespace {

// Creates a scratch file in the directory of to, the host path of it in
// scratch; numbers start where this worker's own range does, so workers in
// one directory seldom try the same name.
std::unique_ptr<FileStream> CreateScratch(const std::string& to, std::size_t worker, std::string& scratch) {
  const std::string dir = to.substr(0, to.rfind('/') + 1);
  std::string name;
  auto made = CreateScratchFile([&](const std::string& n) { return OpenHostFile(dir + n, OpenMode::CreateNew); },
                                10000 + worker * 1000, name);
  scratch = dir + name;
  return made;
}

bool CopyWhole(const std::string& from, const std::string& to, std::size_t worker, const std::atomic<bool>& stop) {
  std::string scratch;
  try {
    const std::unique_ptr<FileStream> in = OpenHostFile(from, OpenMode::Read);
    const std::int64_t size = in->Size();
    std::unique_ptr<FileStream> out = CreateScratch(to, worker, scratch);
    bool stopped = false;
    const std::int64_t copied = CopyStream(*in, *out, size, [&] { return !(stopped = stop); });
    out->Close();
    // A read that ended early is a failed copy, not a shorter file.
    if (!stopped && copied >= size &&
        ::renameat2(AT_FDCWD, scratch.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
      return true;
  } catch (const std::exception&) {  // nothing escapes a worker: the ordinary copy says what failed
  }
  if (!scratch.empty()) ::unlink(scratch.c_str());
  return false;
}

}  // namespace

HostCopyQueue::HostCopyQueue() {
  const std::size_t workers = std::clamp<std::size_t>(HostProcessors(), 1, 4);
  for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this, i] { Work(i); });
}

bool HostCopyQueue::Worthwhile() { return HostProcessors() > 1; }

HostCopyQueue::~HostCopyQueue() {
  Stop();
  for (std::thread& t : workers_) t.join();
}

void HostCopyQueue::Add(std::string from, std::string to, std::size_t tag) {
  {
    const std::lock_guard lock(mutex_);
    if (stopping_) {
      outcomes_.push_back({tag, false});
    } else {
      jobs_.push_back({std::move(from), std::move(to), tag});
    }
  }
  ++pending_;
  work_.notify_one();
}

void HostCopyQueue::WaitForOutcome(int milliseconds) {
  std::unique_lock lock(mutex_);
  done_.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return !outcomes_.empty(); });
}

std::vector<HostCopyQueue::Outcome> HostCopyQueue::TakeOutcomes() {
  std::vector<Outcome> taken;
  {
    const std::lock_guard lock(mutex_);
    taken.swap(outcomes_);
  }
  pending_ -= taken.size();
  return taken;
}

void HostCopyQueue::Stop() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  for (const Job& j : jobs_) outcomes_.push_back({j.tag, false});
  jobs_.clear();
  work_.notify_all();
  done_.wait(lock, [&] { return running_ == 0; });
}

void HostCopyQueue::Work(std::size_t worker) {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // stopping, and nothing is left to take
    const Job job = std::move(jobs_.front());
    jobs_.pop_front();
    ++running_;
    lock.unlock();
    const bool copied = CopyWhole(job.from, job.to, worker, stopping_);
    lock.lock();
    --running_;
    outcomes_.push_back({job.tag, copied});
    done_.notify_all();
  }
}

}  // namespace dos
