#include "platform/dos/host_listing.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/dos/dos_error.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/host_file_system.h"

namespace dos {

namespace {

// Names are handed on in blocks of this many; a directory of one block is
// queried by the reading thread alone.
constexpr std::size_t kBlock = 4096;
// Workers beside the reading thread, at most. Past about eight they shorten
// a listing little: they contend in the kernel for the one directory, and
// the processor time that costs grows with each. (A million entries list
// in three quarters of the time with eight as with four, at the same
// processor time.)
constexpr std::size_t kMostThreads = 8;

struct Block {
  std::vector<std::string> names;
  std::vector<DirEntry> entries;  // one per name, valid where found
  std::vector<char> found;
  int failure = 0;  // the first errno of a status that could not be read, ENOENT aside
  bool done = false;
};

// The queries of one listing: blocks are added as the directory is read
// and taken by workers (and at the end by the reading thread too).
class Queries {
 public:
  Queries(std::string prefix, int dirFd) : prefix_(std::move(prefix)), dirFd_(dirFd) {}
  ~Queries() {
    {
      const std::lock_guard lock(mutex_);
      closing_ = true;
    }
    ready_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  Queries(const Queries&) = delete;
  Queries& operator=(const Queries&) = delete;

  void Add(std::vector<std::string> names) {
    {
      const std::lock_guard lock(mutex_);
      blocks_.push_back({std::move(names), {}, {}, 0, false});  // a deque: blocks taken stay where they are
      waiting_.push_back(&blocks_.back());
    }
    ready_.notify_one();
    // A worker for each block while the directory is still being read,
    // up to what the processors take.
    if (threads_.size() < std::min(kMostThreads, HostProcessors() - 1) && blocks_.size() > threads_.size())
      threads_.emplace_back([this] { Work(); });
  }

  // The entries found, in the directory's order, once every block is done
  // (the calling thread queries what no worker has taken yet).
  std::vector<DirEntry> Finish() {
    std::unique_lock lock(mutex_);
    while (QueryOne(lock)) {
    }
    done_.wait(lock, [&] { return std::all_of(blocks_.begin(), blocks_.end(), [](const Block& b) { return b.done; }); });
    lock.unlock();
    std::size_t total = 0;
    for (const Block& b : blocks_) {
      // One whose status cannot be read (a directory readable but not
      // searchable) makes the listing fail rather than look shorter than it is.
      if (b.failure != 0) RaiseFromErrno(b.failure);
      total += std::size_t(std::count(b.found.begin(), b.found.end(), 1));
    }
    std::vector<DirEntry> entries;
    entries.reserve(total);
    while (!blocks_.empty()) {
      Block& b = blocks_.front();
      for (std::size_t i = 0; i < b.entries.size(); ++i)
        if (b.found[i]) entries.push_back(std::move(b.entries[i]));
      blocks_.pop_front();  // each block goes as soon as it is moved
    }
    return entries;
  }

 private:
  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ready_.wait(lock, [&] { return closing_ || !waiting_.empty(); });
      if (!QueryOne(lock)) return;  // closing, and nothing is left to take
    }
  }

  // Takes the next waiting block and queries it, the lock released
  // meanwhile; false when none waits.
  bool QueryOne(std::unique_lock<std::mutex>& lock) {
    if (waiting_.empty()) return false;
    Block* b = waiting_.front();
    waiting_.pop_front();
    lock.unlock();
    Query(*b);
    lock.lock();
    b->done = true;
    done_.notify_all();
    return true;
  }

  void Query(Block& b) const {
    b.entries.resize(b.names.size());
    b.found.assign(b.names.size(), 0);
    std::string path = prefix_;
    for (std::size_t i = 0; i < b.names.size(); ++i) {
      path.resize(prefix_.size());
      path += b.names[i];
      // Each name is kept once: moved into its entry, escaped there if need be.
      DirEntry& entry = b.entries[i];
      entry.name = std::move(b.names[i]);
      b.found[i] = HostEntry(path, entry.name, entry, dirFd_) ? 1 : 0;
      if (!b.found[i] && errno != ENOENT && b.failure == 0) b.failure = errno;
      if (NeedsDosEscape(entry.name)) entry.name = DosNameOfHost(entry.name);
    }
    b.names = {};
  }

  const std::string prefix_;
  const int dirFd_;
  std::mutex mutex_;
  std::condition_variable ready_, done_;
  std::deque<Block> blocks_;
  std::deque<Block*> waiting_;
  std::vector<std::thread> threads_;
  bool closing_ = false;
};

}  // namespace

std::vector<DirEntry> ListHostDirectory(const std::string& hostDir) {
  const std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(hostDir.c_str()), ::closedir);
  if (!d) RaiseInOutError(errno == ENOENT || errno == ENOTDIR ? dePathNotFound : DosErrorFromErrno(errno));
  std::string prefix = hostDir;
  if (prefix.back() != '/') prefix += '/';
  Queries queries(std::move(prefix), ::dirfd(d.get()));  // goes before the directory closes
  std::vector<std::string> names;
  names.reserve(kBlock);
  while (dirent* e = ::readdir(d.get())) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names.emplace_back(e->d_name);
    if (names.size() == kBlock) {
      queries.Add(std::move(names));
      names = {};
      names.reserve(kBlock);
    }
  }
  if (!names.empty()) queries.Add(std::move(names));
  return queries.Finish();
}

}  // namespace dos
