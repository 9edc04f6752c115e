#include "platform/dos/host_file_system.h"

#include <dirent.h>
#include <sched.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/dos/attributes.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/host_listing.h"

namespace dos {

namespace {

constexpr const char* kAttrName = "user.DOSATTRIB";
constexpr std::uint8_t kStoredBits = faHidden | faSysFile | faArchive;

// getxattrat(2) (Linux 6.13 on) reads an attribute relative to a directory
// descriptor, so a listing does not walk each entry's whole path again.
// Older kernels answer ENOSYS once and the path form is used from then on.
#ifndef SYS_getxattrat
#define SYS_getxattrat 464
#endif
struct XattrArgs {
  std::uint64_t value;
  std::uint32_t size;
  std::uint32_t flags;
};
std::atomic<bool> haveGetxattrat{true};

ssize_t ReadAttrText(const std::string& hostPath, int dirFd, const std::string& name, char* buf, std::size_t size) {
  if (dirFd >= 0 && haveGetxattrat.load(std::memory_order_relaxed)) {
    XattrArgs args{reinterpret_cast<std::uintptr_t>(buf), std::uint32_t(size), 0};
    const long n = ::syscall(SYS_getxattrat, dirFd, name.c_str(), 0, kAttrName, &args, sizeof args);
    if (n >= 0 || (errno != ENOSYS && errno != EINVAL)) return ssize_t(n);
    haveGetxattrat.store(false, std::memory_order_relaxed);
  }
  return ::getxattr(hostPath.c_str(), kAttrName, buf, size);
}

// The attribute bits kept in user.DOSATTRIB, as the "0xNN" text Samba has
// long used; -1 when there is none (or it is in a form we do not read).
int StoredAttr(const std::string& hostPath, int dirFd, const std::string& name) {
  char buf[64];
  const ssize_t n = ReadAttrText(hostPath, dirFd, name, buf, sizeof buf - 1);
  if (n < 3) return -1;
  buf[n] = 0;
  if (buf[0] != '0' || (buf[1] != 'x' && buf[1] != 'X')) return -1;
  char* end = nullptr;
  const long v = std::strtol(buf + 2, &end, 16);
  if (end == buf + 2 || v < 0 || v > 0xFFFF) return -1;
  return int(v);
}

std::int64_t NanoSeconds(const struct timespec& ts) {
  return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

class HostFile final : public FileStream {
 public:
  explicit HostFile(int fd, std::int64_t sizeAtOpen = -1) : fd_(fd), sizeAtOpen_(sizeAtOpen) {}
  ~HostFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  std::size_t Read(void* buf, std::size_t n) override {
    sizeAtOpen_ = -1;
    for (;;) {
      const ssize_t r = ::read(fd_, buf, n);
      if (r >= 0) return std::size_t(r);
      if (errno != EINTR) RaiseFromErrno(errno);
    }
  }
  void Write(const void* buf, std::size_t n) override {
    sizeAtOpen_ = -1;
    auto* p = static_cast<const char*>(buf);
    while (n > 0) {
      const ssize_t w = ::write(fd_, p, n);
      if (w < 0) {
        if (errno == EINTR) continue;
        RaiseFromErrno(errno);
      }
      if (w == 0) RaiseInOutError(deDiskFull);
      p += w;
      n -= std::size_t(w);
    }
  }
  std::int64_t Seek(std::int64_t offset) override {
    const off_t r = ::lseek(fd_, offset, SEEK_SET);
    if (r < 0) RaiseFromErrno(errno);
    return r;
  }
  std::int64_t Size() override {
    // Right after the open, the status the open took still holds (a copy
    // asks for the size first); afterwards it is asked again.
    if (sizeAtOpen_ >= 0) return sizeAtOpen_;
    struct stat st;
    if (::fstat(fd_, &st) != 0) RaiseFromErrno(errno);
    return st.st_size;
  }
  void Truncate() override {
    sizeAtOpen_ = -1;
    const off_t pos = ::lseek(fd_, 0, SEEK_CUR);
    if (pos < 0 || ::ftruncate(fd_, pos) != 0) RaiseFromErrno(errno);
  }
  void SetTime(PackedDateTime, std::int64_t mtimeNs) override { pendingTime_ = mtimeNs; }
  std::size_t CopyFrom(FileStream& source, std::size_t n) override {
    sizeAtOpen_ = -1;
    auto* from = dynamic_cast<HostFile*>(&source);
    if (from) from->sizeAtOpen_ = -1;
    if (!from || !kernelCopies_) return FileStream::CopyFrom(source, n);
    std::size_t copied = 0;
    while (copied < n) {
      const ssize_t got = ::copy_file_range(from->fd_, nullptr, fd_, nullptr, n - copied, 0);
      if (got < 0) {
        if (errno == EINTR) continue;
        // File systems the kernel cannot copy between: the streams copy,
        // from here on, as long as nothing has been copied by the kernel.
        if (copied == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                            errno == EBADF || errno == EPERM)) {
          kernelCopies_ = false;
          return FileStream::CopyFrom(source, n);
        }
        RaiseFromErrno(errno);
      }
      if (got == 0) break;
      copied += std::size_t(got);
    }
    return copied;
  }
  void Close() override {
    if (fd_ < 0) return;
    if (pendingTime_ != 0) {
      const struct timespec times[2] = {{0, UTIME_OMIT},
                                        {time_t(pendingTime_ / 1000000000), long(pendingTime_ % 1000000000)}};
      ::futimens(fd_, times);
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) RaiseFromErrno(errno);
  }

 private:
  int fd_;
  std::int64_t pendingTime_ = 0;
  std::int64_t sizeAtOpen_;  // -1 once anything has been done with the file
  bool kernelCopies_ = true;
};


// DOS tells a missing file (2) from a missing directory on the way (3).
[[noreturn]] void RaiseFor(int err, const std::string& hostPath) {
  if (err == ENOENT) {
    const std::string parent = hostPath.substr(0, hostPath.find_last_of('/'));
    struct stat st;
    if (!parent.empty() && (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
      RaiseInOutError(dePathNotFound);
  }
  RaiseFromErrno(err);
}

// Opens the regular file at hostPath with the access flags. Devices, fifos
// and sockets are never opened: reading one could block or have effects no
// file copy should have. listedAsFile: the directory's listing has just
// shown a regular file there, not a link, so its status need not be asked
// before the open; a link that took its place meanwhile is not followed.
// The open does not wait, so a fifo that took a file's place is found by
// its status afterwards and closed again.
std::unique_ptr<FileStream> OpenExistingHostFile(const std::string& hostPath, int flags, bool listedAsFile) {
  struct stat st;
  if (!listedAsFile && ::stat(hostPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) RaiseInOutError(deAccessDenied);
  if (listedAsFile) flags |= O_NOFOLLOW;
  const int fd = ::open(hostPath.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0 && listedAsFile && errno == ELOOP) return OpenExistingHostFile(hostPath, flags & ~O_NOFOLLOW, false);
  if (fd < 0) RaiseFor(errno, hostPath);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    RaiseInOutError(deAccessDenied);
  }
  // O_NONBLOCK stays: it only kept the open from waiting on a fifo, and on
  // a regular file it changes nothing.
  return std::make_unique<HostFile>(fd, std::int64_t(st.st_size));
}

}  // namespace

void UseOwnDescriptorTable() {
#if defined(SYS_close_range) && defined(CLOSE_RANGE_UNSHARE)
  // The copy of the process's table the unshare makes is emptied at once
  // (but for the standard three), so this thread keeps nothing of the
  // others' open: a pipe another thread closes is closed. A kernel without
  // it leaves the table shared.
  ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_UNSHARE);
#endif
}

std::size_t HostProcessors() {
  // Asked once: the answer may read /sys, which no small listing should pay
  // for. A CPU set (taskset, a container) can give the process fewer
  // processors than the machine has.
  static const std::size_t cores = [] {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::size_t(std::max(1, CPU_COUNT(&set)));
    return std::size_t(std::max(1u, std::thread::hardware_concurrency()));
  }();
  return cores;
}

// The entry at hostPath; dirFd, when not -1, is its directory opened, so the
// status is found from there without walking the whole path again.
bool HostEntry(const std::string& hostPath, const std::string& name, DirEntry& entry, int dirFd) {
  struct stat st;
  bool link = false;
  const int at = dirFd >= 0 ? dirFd : AT_FDCWD;
  const char* rel = dirFd >= 0 ? name.c_str() : hostPath.c_str();
  if (::fstatat(at, rel, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (S_ISLNK(st.st_mode)) {
    link = true;
    struct stat target;
    if (::fstatat(at, rel, &target, 0) == 0) st = target;  // a dangling link keeps its own status
  }
  std::uint8_t attr = 0;
  const bool dir = S_ISDIR(st.st_mode), reg = S_ISREG(st.st_mode);
  if (dir) attr |= faDirectory;
  if (!(st.st_mode & S_IWUSR)) attr |= faReadOnly;
  if (!name.empty() && name[0] == '.') attr |= faHidden;
  if (!dir && !reg) attr |= faSysFile;
  entry.special = !dir && !reg && !(link && S_ISLNK(st.st_mode));  // a dangling link is no device
  entry.executable = reg && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
  const int stored = (dir || reg) ? StoredAttr(hostPath, dirFd, name) : -1;
  if (stored >= 0)
    attr |= std::uint8_t(stored) & kStoredBits;
  else if (reg)
    attr |= faArchive;
  entry.name = name;
  entry.attr = attr;
  entry.size = reg ? std::int64_t(st.st_size) : 0;
  entry.mtimeNs = NanoSeconds(st.st_mtim);
  entry.time = PackDateTime(st.st_mtim.tv_sec);
  entry.symlink = link;
  return true;
}

HostFileSystem::HostFileSystem(std::string hostRoot) : root_(std::move(hostRoot)) {
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
  if (root_.empty()) root_ = "/";
}

std::string HostFileSystem::Join(const RelPath& path) const {
  std::string r = root_;
  for (const std::string& c : path) {
    if (r.back() != '/') r += '/';
    r += HostNameOfDos(c);
  }
  return r;
}

std::optional<std::string> HostFileSystem::HostPath(const RelPath& path) const {
  try {
    return Join(path);
  } catch (const EInOutError&) {
    return std::nullopt;
  }
}

bool HostFileSystem::Ready() {
  struct stat st;
  return ::stat(root_.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(root_.c_str(), R_OK | X_OK) == 0;
}

std::vector<DirEntry> HostFileSystem::List(const RelPath& dir) { return ListHostDirectory(Join(dir)); }

namespace {

// The kernel's virtual file systems, by the magic numbers statfs reports
// (linux/magic.h): they hold no user files, and some of their files block
// or never end when read.
bool IsKernelFileSystem(unsigned long type) {
  switch (type) {
    case 0x9fa0:      // proc
    case 0x62656572:  // sysfs
    case 0x1cd1:      // devpts
    case 0x27e0eb:    // cgroup
    case 0x63677270:  // cgroup2
    case 0x64626720:  // debugfs
    case 0x74726163:  // tracefs
    case 0x73636673:  // securityfs
    case 0x6165676c:  // pstore
    case 0xcafe4a11:  // bpf
    case 0x62656570:  // configfs
    case 0x65735543:  // fusectl
    case 0x19800202:  // mqueue
    case 0x42494e4d:  // binfmt_misc
    case 0xde5e81e4:  // efivarfs
    case 0xf97cff8c:  // selinuxfs
    case 0x43415d53:  // smackfs
    case 0x6e736673:  // nsfs
      return true;
    default:
      return false;
  }
}

EntryKind KindOfMode(mode_t mode) {
  if (S_ISDIR(mode)) return EntryKind::Directory;
  if (S_ISREG(mode)) return EntryKind::File;
  return EntryKind::Other;
}

}  // namespace

WalkListing HostFileSystem::ListForWalk(const RelPath& dir) {
  const std::string base = Join(dir);
  const int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) RaiseInOutError(errno == ENOENT || errno == ENOTDIR ? dePathNotFound : DosErrorFromErrno(errno));
  WalkListing listing;
  struct stat self;
  if (::fstat(fd, &self) == 0) {
    listing.device = std::uint64_t(self.st_dev);
    listing.inode = std::uint64_t(self.st_ino);
  }
  struct statfs fsInfo;
  if (::fstatfs(fd, &fsInfo) == 0 && IsKernelFileSystem((unsigned long)(fsInfo.f_type))) {
    ::close(fd);
    listing.kernelFileSystem = true;
    return listing;
  }
  DIR* d = ::fdopendir(fd);
  if (!d) {
    const int err = errno;
    ::close(fd);
    RaiseFromErrno(err);
  }
  errno = 0;
  while (dirent* e = ::readdir(d)) {
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    WalkEntry w;
    w.name = DosNameOfHost(n);  // one path component, as every listing names it
    struct stat st;
    switch (e->d_type) {
      case DT_DIR: w.kind = EntryKind::Directory; break;
      case DT_REG: w.kind = EntryKind::File; break;
      case DT_LNK:
        w.symlink = true;
        w.kind = ::fstatat(fd, n, &st, 0) == 0 ? KindOfMode(st.st_mode) : EntryKind::Other;
        break;
      case DT_UNKNOWN:
        if (::fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
        w.symlink = S_ISLNK(st.st_mode);
        if (w.symlink && ::fstatat(fd, n, &st, 0) != 0) st.st_mode = 0;
        w.kind = KindOfMode(st.st_mode);
        break;
      default: w.kind = EntryKind::Other; break;
    }
    listing.entries.push_back(std::move(w));
  }
  ::closedir(d);
  return listing;
}

std::optional<DirEntry> HostFileSystem::Lookup(const RelPath& path) {
  DirEntry entry;
  std::string host;
  try {
    host = Join(path);
  } catch (const EInOutError&) {
    return std::nullopt;  // a name no host entry can have names nothing
  }
  if (!HostEntry(host, path.empty() ? std::string() : HostNameOfDos(path.back()), entry)) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    RaiseFromErrno(errno);
  }
  entry.name = path.empty() ? std::string() : path.back();
  return entry;
}

void HostFileSystem::SetAttr(const RelPath& path, std::uint8_t attr) {
  const std::string p = Join(path);
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) RaiseFor(errno, p);
  mode_t mode = st.st_mode & 07777;
  if (attr & faReadOnly)
    mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
  else
    mode |= S_IWUSR;
  if (mode != (st.st_mode & 07777) && ::chmod(p.c_str(), mode) != 0) RaiseFromErrno(errno);
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return;
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", unsigned(attr & kStoredBits));
  if (::setxattr(p.c_str(), kAttrName, text, std::strlen(text), 0) != 0 && errno != ENOTSUP &&
      errno != EPERM && errno != EACCES)
    RaiseFromErrno(errno);
}

std::unique_ptr<FileStream> HostFileSystem::Open(const RelPath& path, OpenMode mode) {
  return OpenHostFile(Join(path), mode);
}

std::unique_ptr<FileStream> OpenHostFile(const std::string& p, OpenMode mode) {
  if (mode == OpenMode::CreateNew) {
    // O_EXCL fails for any entry of the name, a link included: a new,
    // regular file is all this can open.
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 && errno == EEXIST) RaiseInOutError(deFileExists);
    if (fd < 0) RaiseFor(errno, p);
    return std::make_unique<HostFile>(fd);
  }
  // Writing is refused for read-only files; reading needs no attributes.
  DirEntry existing;
  if (mode != OpenMode::Read && HostEntry(p, p.substr(p.rfind('/') + 1), existing) &&
      (existing.attr & faReadOnly))
    RaiseInOutError(deAccessDenied);
  int flags = 0;
  switch (mode) {
    case OpenMode::Read: flags = O_RDONLY; break;
    case OpenMode::Write: flags = O_WRONLY; break;
    case OpenMode::ReadWrite: flags = O_RDWR; break;
    case OpenMode::Create:
    case OpenMode::CreateNew: flags = O_WRONLY | O_CREAT | O_TRUNC; break;
  }
  return OpenExistingHostFile(p, flags, false);
}

namespace {

// The files of a host directory, opened by their paths: the directory's
// own host path is made once.
class HostDirectoryFiles final : public DirectoryFiles {
 public:
  explicit HostDirectoryFiles(std::string hostDir) : dir_(std::move(hostDir)) {
    if (dir_.back() != '/') dir_ += '/';
  }
  std::unique_ptr<FileStream> OpenForRead(const std::string& name, bool listedAsFile) override {
    return OpenHostFileToRead(dir_ + HostNameOfDos(name), listedAsFile);
  }

 private:
  std::string dir_;  // with a trailing slash
};

}  // namespace

std::unique_ptr<FileStream> OpenHostFileToRead(const std::string& hostPath, bool listedAsFile) {
  return OpenExistingHostFile(hostPath, O_RDONLY, listedAsFile);
}

std::shared_ptr<DirectoryFiles> HostFileSystem::FilesOf(const RelPath& dir) {
  return std::make_shared<HostDirectoryFiles>(Join(dir));
}

void HostFileSystem::Remove(const RelPath& path) {
  const std::string p = Join(path);
  DirEntry e;
  if (!HostEntry(p, path.empty() ? "" : path.back(), e)) RaiseFor(errno, p);
  if (e.symlink) {
    if (::unlink(p.c_str()) != 0) RaiseFromErrno(errno);
    return;
  }
  if ((e.attr & faDirectory) || (e.attr & faReadOnly)) RaiseInOutError(deAccessDenied);
  if (::unlink(p.c_str()) != 0) RaiseFromErrno(errno);
}

void HostFileSystem::Rename(const RelPath& from, const RelPath& to) {
  const std::string a = Join(from), b = Join(to);
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) return;
  if (errno == ENOENT) {
    // Either the source is missing or the target's directory is.
    struct stat st;
    RaiseInOutError(::lstat(a.c_str(), &st) == 0 ? dePathNotFound : deFileNotFound);
  }
  if (errno != EINVAL && errno != ENOSYS) RaiseFromErrno(errno);
  // File systems without RENAME_NOREPLACE: check, then rename.
  struct stat st;
  if (::lstat(b.c_str(), &st) == 0) RaiseInOutError(deAccessDenied);
  if (::rename(a.c_str(), b.c_str()) != 0) RaiseFromErrno(errno);
}

void HostFileSystem::Replace(const RelPath& from, const RelPath& to) {
  const std::string a = Join(from), b = Join(to);
  if (::rename(a.c_str(), b.c_str()) == 0) return;
  if (errno == ENOENT) {
    struct stat st;
    RaiseInOutError(::lstat(a.c_str(), &st) == 0 ? dePathNotFound : deFileNotFound);
  }
  RaiseFromErrno(errno);
}

void HostFileSystem::MakeDir(const RelPath& path) {
  const std::string p = Join(path);
  if (::mkdir(p.c_str(), 0777) != 0) RaiseFor(errno, p);
}

void HostFileSystem::RemoveDir(const RelPath& path) {
  const std::string p = Join(path);
  struct stat st;
  if (::lstat(p.c_str(), &st) != 0) RaiseInOutError(dePathNotFound);
  if (!S_ISDIR(st.st_mode)) RaiseInOutError(dePathNotFound);
  if (::rmdir(p.c_str()) != 0) RaiseFromErrno(errno);
}

SpaceInfo HostFileSystem::Space() { return SpaceAt({}); }

std::optional<EntryId> HostFileSystem::Identity(const RelPath& path) {
  std::string host;
  try {
    host = Join(path);
  } catch (const EInOutError&) {
    return std::nullopt;
  }
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return std::nullopt;
  return EntryId{true, std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), {}};
}

std::vector<EntryId> HostFileSystem::RealAncestors(const RelPath& path) {
  std::vector<EntryId> out;
  std::string host;
  try {
    host = Join(path);
  } catch (const EInOutError&) {
    return out;
  }
  // The directories the entry really lies in: its path with every link
  // resolved (its parent's, for an entry that does not exist yet).
  std::string real;
  if (char* r = ::realpath(host.c_str(), nullptr)) {
    real = r;
    std::free(r);
  } else {
    const std::size_t cut = host.find_last_of('/');
    if (cut == std::string::npos || cut == 0) return out;
    char* parent = ::realpath(host.substr(0, cut).c_str(), nullptr);
    if (!parent) return out;
    real = std::string(parent) + host.substr(cut);
    std::free(parent);
  }
  for (std::size_t cut = real.find_last_of('/'); cut != std::string::npos && cut > 0; cut = real.find_last_of('/', cut - 1)) {
    struct stat st;
    if (::stat(real.substr(0, cut).c_str(), &st) == 0)
      out.push_back(EntryId{true, std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), {}});
  }
  struct stat rootSt;
  if (::stat("/", &rootSt) == 0) out.push_back(EntryId{true, std::uint64_t(rootSt.st_dev), std::uint64_t(rootSt.st_ino), {}});
  return out;
}

std::optional<std::string> HostFileSystem::ReadLink(const RelPath& path) {
  const std::string p = Join(path);
  std::string target(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(p.c_str(), target.data(), target.size());
    if (n < 0) {
      if (errno == EINVAL || errno == ENOENT || errno == ENOTDIR) return std::nullopt;  // no link there
      RaiseFromErrno(errno);
    }
    if (std::size_t(n) < target.size()) {
      target.resize(std::size_t(n));
      return target;
    }
    target.resize(target.size() * 2);  // the text may have been cut: read again with more room
  }
}

void HostFileSystem::MakeLink(const RelPath& path, const std::string& target) {
  const std::string p = Join(path);
  if (::symlink(target.c_str(), p.c_str()) != 0) RaiseFor(errno, p);
}

void HostFileSystem::MarkExecutable(const RelPath& path) {
  const std::string p = Join(path);
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) RaiseFor(errno, p);
  if (!S_ISREG(st.st_mode)) return;
  const mode_t readable = st.st_mode & (S_IRUSR | S_IRGRP | S_IROTH);
  const mode_t mode = (st.st_mode & 07777) | (readable >> 2);
  if (mode != (st.st_mode & 07777) && ::chmod(p.c_str(), mode) != 0) RaiseFromErrno(errno);
}

bool IsExecutableHostFile(const std::string& hostPath) {
  struct stat st;
  return ::stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

SpaceInfo HostFileSystem::SpaceAt(const RelPath& dir) {
  struct statvfs s;
  if (::statvfs(Join(dir).c_str(), &s) != 0) RaiseFromErrno(errno);
  SpaceInfo info;
  const std::uint64_t unit = s.f_frsize ? s.f_frsize : s.f_bsize;
  info.totalBytes = std::int64_t(unit * s.f_blocks);
  info.freeBytes = std::int64_t(unit * s.f_bavail);
  info.bytesPerSector = 512;
  info.sectorsPerCluster = std::uint32_t(unit >= 512 ? unit / 512 : 1);
  info.totalClusters = s.f_blocks;
  info.freeClusters = s.f_bavail;
  return info;
}

}  // namespace dos
