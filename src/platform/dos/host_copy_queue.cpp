#include "platform/dos/host_copy_queue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/dos/host_file_system.h"

namespace dos {

namespace {

constexpr std::size_t kChunk = std::size_t(1) << 20;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 || errno == EINTR;
  }

 private:
  int fd_;
};

// Creates a free scratch name in the directory of to; numbers start where
// this worker's own range does, so workers in one directory seldom try the
// same name. -1 when none can be made.
int CreateScratch(const std::string& to, std::size_t worker, std::string& scratch) {
  const std::string dir = to.substr(0, to.rfind('/') + 1);
  for (std::size_t i = 0; i < 100000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "~HV%05zu.TMP", (10000 + worker * 1000 + i) % 100000);
    scratch = dir + name;
    const int fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// Up to n bytes from in to out through a buffer: for file systems the
// kernel does not copy between (a stick of another kind, say). -1 on a
// failure.
ssize_t CopyThroughBuffer(int in, int out, std::size_t n, std::vector<char>& buffer) {
  if (buffer.empty()) buffer.resize(kChunk);
  ssize_t got;
  do {
    got = ::read(in, buffer.data(), std::min(n, buffer.size()));
  } while (got < 0 && errno == EINTR);
  for (ssize_t written = 0; got > 0 && written < got;) {
    const ssize_t w = ::write(out, buffer.data() + written, std::size_t(got - written));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return -1;
    written += w;
  }
  return got;
}

// The copy of one file, as a single copy makes it: chunks until a short
// one once the size the file had at the open is reached.
bool CopyData(int in, int out, std::int64_t size, const std::atomic<bool>& stop, std::vector<char>& buffer) {
  bool kernelCopies = true;
  std::int64_t copied = 0;
  for (;;) {
    if (stop) return false;
    const std::int64_t left = size - copied;
    const std::size_t want = left > 0 && left < std::int64_t(kChunk) ? std::size_t(left) : kChunk;
    std::size_t n = 0;
    while (n < want) {
      ssize_t got = kernelCopies ? ::copy_file_range(in, nullptr, out, nullptr, want - n, 0) : -1;
      if (got < 0 && kernelCopies && errno == EINTR) continue;
      if (got < 0 && kernelCopies && copied == 0 && n == 0 && KernelCannotCopy(errno)) kernelCopies = false;
      if (!kernelCopies) got = CopyThroughBuffer(in, out, want - n, buffer);
      if (got < 0) return false;
      if (got == 0) break;
      n += std::size_t(got);
    }
    copied += std::int64_t(n);
    if (n < want || (want < kChunk && copied >= size)) break;
  }
  return copied >= size;  // a read that ended early is a failed copy
}

bool CopyWhole(const std::string& from, const std::string& to, std::size_t worker, const std::atomic<bool>& stop,
               std::vector<char>& buffer) {
  struct stat st;
  if (::stat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  Descriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (in.get() < 0 || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::string scratch;
  Descriptor out(CreateScratch(to, worker, scratch));
  if (out.get() < 0) return false;
  const bool whole = CopyData(in.get(), out.get(), std::int64_t(st.st_size), stop, buffer) && out.Close() &&
                     ::renameat2(AT_FDCWD, scratch.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
  if (!whole) ::unlink(scratch.c_str());
  return whole;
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
  std::vector<char> buffer;  // made when a copy first needs one
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // stopping, and nothing is left to take
    const Job job = std::move(jobs_.front());
    jobs_.pop_front();
    ++running_;
    lock.unlock();
    const bool copied = CopyWhole(job.from, job.to, worker, stopping_, buffer);
    lock.lock();
    --running_;
    outcomes_.push_back({job.tag, copied});
    done_.notify_all();
  }
}

}  // namespace dos
