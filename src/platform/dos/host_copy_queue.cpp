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

// Copies from to the free name to, created there by an exclusive create
// (it never replaces anything, a link included); a copy that fails or is
// stopped part-way removes the file it made.
bool CopyWhole(const std::string& from, const std::string& to, bool listedAsFile, const std::atomic<bool>& stop) {
  bool created = false;
  try {
    const std::unique_ptr<FileStream> in = OpenHostFileToRead(from, listedAsFile);
    const std::int64_t size = in->Size();
    std::unique_ptr<FileStream> out = OpenHostFile(to, OpenMode::CreateNew);
    created = true;
    bool stopped = false;
    const std::int64_t copied = CopyStream(*in, *out, size, [&] { return !(stopped = stop); });
    out->Close();
    // A read that ended early is a failed copy, not a shorter file.
    if (!stopped && copied >= size) return true;
  } catch (const std::exception&) {  // nothing escapes a worker: the ordinary copy says what failed
  }
  if (created) ::unlink(to.c_str());
  return false;
}

std::string DirectoryOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

}  // namespace

HostCopyQueue::HostCopyQueue() {
  const std::size_t workers = std::clamp<std::size_t>(HostProcessors(), 1, kMostWorkers);
  for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

bool HostCopyQueue::Worthwhile() { return HostProcessors() > 1; }

HostCopyQueue::~HostCopyQueue() {
  Stop();
  for (std::thread& t : workers_) t.join();
}

void HostCopyQueue::Add(std::string from, std::string to, std::size_t tag, bool listedAsFile) {
  bool forIdle = false;  // the job is in a lane no worker has
  {
    const std::lock_guard lock(mutex_);
    if (stopping_) {
      outcomes_.push_back({tag, false});
    } else {
      std::string dir = DirectoryOf(to);
      if (lanes_.empty() || lanes_.back().dir != dir) lanes_.push_back({std::move(dir), {}, false});
      lanes_.back().jobs.push_back({std::move(from), std::move(to), tag, listedAsFile});
      forIdle = !lanes_.back().taken;
    }
  }
  ++pending_;
  // A job in a lane a worker has is that worker's next: waking an idle
  // one for it would only have it find nothing to take.
  if (forIdle) work_.notify_one();
}

void HostCopyQueue::WaitForOutcomes(std::size_t count, int milliseconds) {
  std::unique_lock lock(mutex_);
  wanted_ = count;
  done_.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return outcomes_.size() >= count; });
  wanted_ = 0;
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
  for (const Lane& lane : lanes_)
    for (const Job& j : lane.jobs) outcomes_.push_back({j.tag, false});
  for (Lane& lane : lanes_) lane.jobs.clear();
  work_.notify_all();
  done_.wait(lock, [&] { return running_ == 0; });
}

HostCopyQueue::Lane* HostCopyQueue::FreeLane() {
  // Lanes emptied and let go of are dropped from the front; the last one
  // stays, as the next file added may belong to it.
  while (lanes_.size() > 1 && lanes_.front().jobs.empty() && !lanes_.front().taken) lanes_.pop_front();
  for (Lane& lane : lanes_)
    if (!lane.taken && !lane.jobs.empty()) return &lane;
  return nullptr;
}

void HostCopyQueue::Work() {
  // Each worker opens and closes its own files: with a table of its own
  // it does not take turns with the others at the process's.
  UseOwnDescriptorTable();
  std::unique_lock lock(mutex_);
  for (;;) {
    Lane* lane = nullptr;
    work_.wait(lock, [&] { return (lane = FreeLane()) != nullptr || stopping_; });
    if (!lane) return;  // stopping, and nothing is left to take
    // The worker keeps the directory until its files are done: creating
    // files side by side in one directory only has the workers wait for
    // its lock in turn.
    lane->taken = true;
    ++running_;
    while (!lane->jobs.empty()) {
      const Job job = std::move(lane->jobs.front());
      lane->jobs.pop_front();
      lock.unlock();
      const bool copied = CopyWhole(job.from, job.to, job.listedAsFile, stopping_);
      lock.lock();
      outcomes_.push_back({job.tag, copied});
      if (wanted_ != 0 && outcomes_.size() >= wanted_) done_.notify_all();
    }
    lane->taken = false;
    --running_;
    if (running_ == 0) done_.notify_all();  // a Stop waits for that
  }
}

}  // namespace dos
