#include "platform/media/disk_image.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/bios/bios_status.h"
#include "platform/media/block_device_check.h"
#include "platform/media/foreign_formats.h"
#include "platform/media/image_io.h"
#include "platform/media/media_error.h"
#include "platform/media/partition_table.h"

namespace media {

namespace {

struct OpenedImage {
  int fd = -1;
  bool readOnly = false;
  bool blockDevice = false;
  std::uint64_t bytes = 0;
};

[[noreturn]] void RefuseErrno(const std::string& path, int err) {
  throw MediaError(path + " cannot be opened: " + std::strerror(err) + ".");
}

// An image file: read-write, else read-only. O_NONBLOCK keeps a fifo that
// took the file's place from blocking the open; the type check refuses it.
OpenedImage OpenImageFile(const std::string& path) {
  OpenedImage image;
  const auto open = [&](int mode) { return ::open(path.c_str(), mode | O_CLOEXEC | O_NOCTTY | O_NONBLOCK); };
  image.fd = open(O_RDWR);
  if (image.fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM || errno == ETXTBSY)) {
    image.fd = open(O_RDONLY);
    image.readOnly = true;
  }
  if (image.fd < 0) RefuseErrno(path, errno);
  struct stat st {};
  if (::fstat(image.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(image.fd);
    throw MediaError(path + " is neither a disk image file nor a block device.");
  }
  // Without write permission bits the image is write-protected, even for a
  // user (root) whom the system would let write it.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) image.readOnly = true;
  ::fcntl(image.fd, F_SETFL, ::fcntl(image.fd, F_GETFL) & ~O_NONBLOCK);
  image.bytes = std::uint64_t(st.st_size);
  return image;
}

OpenedImage OpenImage(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) RefuseErrno(path, errno);
  if (S_ISBLK(st.st_mode)) {
    const OpenedDevice device = OpenBlockDevice(path);
    return {device.fd, device.readOnly, true, device.bytes};
  }
  if (!S_ISREG(st.st_mode)) throw MediaError(path + " is neither a disk image file nor a block device.");
  return OpenImageFile(path);
}

// Checks the image's format and reads its partition table.
// (A small file may still be a known format, such as a VMDK descriptor:
// the format checks come first.)
DiskLayout Inspect(int fd, std::uint64_t bytes, const std::string& path) {
  std::vector<std::uint8_t> head(std::min<std::uint64_t>(bytes, kHeadBytes));
  std::vector<std::uint8_t> tail(bytes >= 2 * kSectorBytes ? kSectorBytes : 0);
  if (!ReadFully(fd, 0, head.data(), head.size()) || !ReadFully(fd, bytes - tail.size(), tail.data(), tail.size()))
    throw MediaError(path + " cannot be read: " + std::strerror(errno ? errno : EIO) + ".");
  RefuseForeignFormat(path, head, tail);
  if (bytes < kSectorBytes)
    throw MediaError(path + " is too small to be a disk image (" + std::to_string(bytes) + " bytes).");
  const std::uint64_t diskBytes = (bytes - FixedVhdFooterBytes(tail)) / kSectorBytes * kSectorBytes;
  return ReadLayout(fd, diskBytes, path);
}

// The stamp of whatever the path names now (size -1 when nothing).
bios::ImageStamp StampOfPath(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_PATH);
  const bios::ImageStamp s = bios::StampOf(fd);
  if (fd >= 0) ::close(fd);
  return s;
}

// The bytes of the layout's table sectors, read in runs of adjacent
// sectors; empty when they cannot all be read.
std::vector<std::uint8_t> TableBytes(int fd, const DiskLayout& layout) {
  const std::vector<std::uint64_t>& sectors = layout.tableSectors;
  std::vector<std::uint8_t> bytes(sectors.size() * kSectorBytes);
  for (std::size_t k = 0; k < sectors.size();) {
    std::size_t n = 1;
    while (k + n < sectors.size() && sectors[k + n] == sectors[k] + n) ++n;
    if (!ReadFully(fd, sectors[k] * kSectorBytes, bytes.data() + k * kSectorBytes, n * kSectorBytes)) return {};
    k += n;
  }
  return bytes;
}

bool SamePartition(const Partition& a, const Partition& b) {
  return a.number == b.number && a.start == b.start && a.bytes == b.bytes && a.mbrType == b.mbrType &&
         a.gptType == b.gptType && a.fat == b.fat && a.damage == b.damage;
}

bool SameLayout(const DiskLayout& a, const DiskLayout& b) {
  return a.kind == b.kind && a.diskBytes == b.diskBytes &&
         std::equal(a.partitions.begin(), a.partitions.end(), b.partitions.begin(), b.partitions.end(),
                    SamePartition);
}

}  // namespace

std::shared_ptr<DiskImage> DiskImage::Open(const std::string& path) {
  std::shared_ptr<DiskImage> image(new DiskImage(path));
  image->Load();
  return image;
}

DiskImage::~DiskImage() { CloseFd(); }

void DiskImage::CloseFd() {
  if (fd_ < 0) return;
  lock_.Detach();
  ::close(fd_);
  fd_ = -1;
}

void DiskImage::Load() {
  const OpenedImage image = OpenImage(path_);
  DiskLayout layout;
  try {
    layout = Inspect(image.fd, image.bytes, path_);
  } catch (...) {
    ::close(image.fd);
    throw;
  }
  const std::unique_lock<std::recursive_mutex> turn = lock_.TakeTurn();
  CloseFd();
  fd_ = image.fd;
  // Holds this thread has taken carry over to the new file.
  lock_.Attach(fd_, !image.readOnly);
  readOnly_ = image.readOnly;
  blockDevice_ = image.blockDevice;
  layout_ = std::move(layout);
  tableBytes_ = TableBytes(fd_, layout_);
  stamp_ = StampOfFd();
  ownWrite_ = false;
  tableWritten_ = false;
  goneReason_.clear();
}

DiskImage::Stamp DiskImage::StampOfFd() const {
  Stamp s = bios::StampOf(fd_);
  if (!blockDevice_ || s.size < 0) return s;
  // A device's node keeps no times of its writes: its size is all there is.
  s.mtimeNs = s.ctimeNs = 0;
  s.settled = true;
  std::uint64_t bytes = 0;
  s.size = ::ioctl(fd_, BLKGETSIZE64, &bytes) == 0 ? std::int64_t(bytes) : -1;
  return s;
}

void DiskImage::Reload() {
  ++changes_;
  ++mediaId_;
  try {
    Load();
  } catch (const MediaError& e) {
    CloseFd();
    layout_ = {};
    goneReason_ = e.what();
    goneStamp_ = StampOfPath(path_);
  }
}

bool DiskImage::Reread() {
  try {
    DiskLayout fresh = Inspect(fd_, std::uint64_t(std::max<std::int64_t>(stamp_.size, 0)), path_);
    const bool same = SameLayout(fresh, layout_);
    layout_ = std::move(fresh);
    tableBytes_ = TableBytes(fd_, layout_);
    return same;
  } catch (const MediaError&) {
    Reload();  // the same failure, if it stays, leaves the image gone
    return false;
  }
}

bios::ImageLock::Guard DiskImage::Hold(bios::LockMode mode) {
  bios::ImageLock::Guard hold = lock_.Hold(mode);
  if (hold.Held() && hold.Fresh()) {
    // Another program may have written the image since our last hold ended.
    verified_ = false;
    // Under the hold our own writes are the only ones: their stamp is taken
    // as it ends, while the lock is still held, so that the next hold tells
    // another program's later write from ours.
    hold.OnRelease([this] {
      if (ownWrite_ && fd_ >= 0) AfterOwnWrites(StampOfFd());
    });
  }
  return hold;
}

std::uint64_t DiskImage::Poll() {
  // A look from outside an operation (a watcher's) waits for one running
  // on another thread.
  const std::unique_lock<std::recursive_mutex> turn = lock_.TakeTurn();
  const bool held = lock_.HeldHere();
  // Checked under these holds already: no other Holmvale writes the image
  // until they end.
  if (fd_ >= 0 && held && verified_) {
    if (ownWrite_) AfterOwnWrites(StampOfFd());
    return changes_;
  }
  struct stat st {};
  const bool named = ::stat(path_.c_str(), &st) == 0;
  if (fd_ < 0) {
    if (named && !(StampOfPath(path_) == goneStamp_)) Reload();
    return changes_;
  }
  LookForChanges(named, std::uint64_t(st.st_ino), std::uint64_t(st.st_dev), held);
  verified_ = held && fd_ >= 0;
  return changes_;
}

void DiskImage::LookForChanges(bool named, std::uint64_t ino, std::uint64_t dev, bool held) {
  // The path now naming another file, or a device another medium, is a new disk.
  const Stamp now = StampOfFd();
  const bool replaced = named && (ino != stamp_.ino || dev != stamp_.dev);
  if (replaced || (blockDevice_ && now.size != stamp_.size)) {
    Reload();
    return;
  }
  if (ownWrite_) {
    AfterOwnWrites(now);
    return;
  }
  // A stamp that cannot tell a change is trusted only for a look outside
  // a hold (a watcher's); the next hold checks the image again.
  if (now == stamp_ && (stamp_.settled || !held)) return;
  // The same stamp, taken too soon after our own last write to tell
  // whether another program wrote since: its contents may have changed,
  // its table only if the table's sectors hold other bytes now.
  const bool unsure = now == stamp_;
  ++changes_;
  stamp_ = now;
  if (unsure && TableBytes(fd_, layout_) == tableBytes_) return;
  if (!Reread()) ++mediaId_;
}

void DiskImage::AfterOwnWrites(const Stamp& now) {
  // Our own writes counted as changes already; the file's new stamp is
  // taken here rather than after every write. We know what we wrote: the
  // layout can only have changed when a table sector was among it.
  stamp_ = SettledIfFineTimes(now);
  ownWrite_ = false;
  if (!tableWritten_) return;
  tableWritten_ = false;
  if (!Reread()) ++mediaId_;
}

DiskImage::Stamp DiskImage::SettledIfFineTimes(const Stamp& now) {
  if (now.settled || blockDevice_ || now.size < 0) return now;
  // File systems with multigrain times (Linux 6.13 on: ext4, xfs, btrfs,
  // tmpfs) give a change made after the file's times were looked at a
  // fine-grained change time, later than every earlier one; elsewhere a
  // change takes the coarse clock's time, which lags the real one. A change
  // time past the coarse clock's present time is therefore a fine-grained
  // one: the file system is such a one, and since taking this stamp looked
  // at the times, the next change by anyone moves the change time on.
  struct timespec coarse {};
  if (::clock_gettime(CLOCK_REALTIME_COARSE, &coarse) != 0) return now;
  Stamp settled = now;
  settled.settled = now.ctimeNs > std::int64_t(coarse.tv_sec) * 1000000000 + coarse.tv_nsec;
  return settled;
}

std::uint8_t DiskImage::Read(std::uint64_t offset, std::size_t bytes, std::uint8_t* out) {
  return Transfer(offset, bytes, out, nullptr);
}

std::uint8_t DiskImage::Write(std::uint64_t offset, std::size_t bytes, const std::uint8_t* in) {
  return Transfer(offset, bytes, nullptr, in);
}

std::uint8_t DiskImage::Transfer(std::uint64_t offset, std::size_t bytes, std::uint8_t* out,
                                 const std::uint8_t* in) {
  // Every transfer of every partition passes here: it holds the image
  // (within the operation's own hold, where there is one), so that no
  // other program writes the image meanwhile.
  const bios::ImageLock::Guard hold = Hold(in ? bios::LockMode::kExclusive : bios::LockMode::kShared);
  if (!hold.Held() || fd_ < 0) return bios::kTimeout;
  if (offset > DiskBytes() || bytes > DiskBytes() - offset) return bios::kSectorNotFound;
  if (in && readOnly_) return bios::kWriteProtected;
  if (out) return ReadFully(fd_, offset, out, bytes) ? bios::kOk : bios::kCrcError;
  ++changes_;
  ownWrite_ = true;
  if (TouchesTable(layout_, offset / kSectorBytes, (offset % kSectorBytes + bytes + kSectorBytes - 1) / kSectorBytes))
    tableWritten_ = true;
  return WriteFully(fd_, offset, in, bytes) ? bios::kOk : bios::kControllerFailure;
}

}  // namespace media
