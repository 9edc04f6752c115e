#include "platform/media/disk_image.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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

bios::ImageLock::Guard DiskImage::Hold(bios::LockMode mode) { return lock_.Hold(mode); }

void DiskImage::Load() {
  const OpenedImage image = OpenImage(path_);
  DiskLayout layout;
  try {
    layout = Inspect(image.fd, image.bytes, path_);
  } catch (...) {
    ::close(image.fd);
    throw;
  }
  CloseFd();
  fd_ = image.fd;
  readOnly_ = image.readOnly;
  lock_.Attach(fd_, !readOnly_);
  blockDevice_ = image.blockDevice;
  layout_ = std::move(layout);
  stamp_ = StampOfFd();
  ownWrite_ = false;
  goneReason_.clear();
}

DiskImage::Stamp DiskImage::StampOfFd() const {
  Stamp s;
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return s;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  if (blockDevice_) {
    std::uint64_t bytes = 0;
    if (::ioctl(fd_, BLKGETSIZE64, &bytes) == 0) s.size = std::int64_t(bytes);
    return s;
  }
  s.size = st.st_size;
  s.mtimeSec = st.st_mtim.tv_sec;
  s.mtimeNsec = st.st_mtim.tv_nsec;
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
    struct stat st {};
    goneStamp_ = {};
    if (::stat(path_.c_str(), &st) == 0)
      goneStamp_ = {st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_dev, st.st_ino};
  }
}

bool DiskImage::Reread() {
  try {
    DiskLayout fresh = Inspect(fd_, std::uint64_t(std::max<std::int64_t>(stamp_.size, 0)), path_);
    const bool same = SameLayout(fresh, layout_);
    layout_ = std::move(fresh);
    return same;
  } catch (const MediaError&) {
    Reload();  // the same failure, if it stays, leaves the image gone
    return false;
  }
}

std::uint64_t DiskImage::Poll() {
  struct stat st {};
  const bool named = ::stat(path_.c_str(), &st) == 0;
  if (fd_ < 0) {
    const Stamp there{st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_dev, st.st_ino};
    if (named && !(there == goneStamp_)) Reload();
    return changes_;
  }
  // The path now naming another file, or a device another medium, is a new disk.
  const Stamp now = StampOfFd();
  const bool replaced = named && (std::uint64_t(st.st_ino) != stamp_.ino || std::uint64_t(st.st_dev) != stamp_.dev);
  if (replaced || (blockDevice_ && now.size != stamp_.size)) {
    Reload();
    return changes_;
  }
  if (ownWrite_) {
    // Our own writes counted as changes already; the file's new stamp is
    // taken here rather than after every write.
    stamp_ = now;
    ownWrite_ = false;
    return changes_;
  }
  if (!(now == stamp_)) {
    ++changes_;
    stamp_ = now;
    if (!Reread()) ++mediaId_;
  }
  return changes_;
}

std::uint8_t DiskImage::Read(std::uint64_t offset, std::size_t bytes, std::uint8_t* out) {
  return Transfer(offset, bytes, out, nullptr);
}

std::uint8_t DiskImage::Write(std::uint64_t offset, std::size_t bytes, const std::uint8_t* in) {
  return Transfer(offset, bytes, nullptr, in);
}

std::uint8_t DiskImage::Transfer(std::uint64_t offset, std::size_t bytes, std::uint8_t* out,
                                 const std::uint8_t* in) {
  if (fd_ < 0) return bios::kTimeout;
  if (offset > DiskBytes() || bytes > DiskBytes() - offset) return bios::kSectorNotFound;
  if (in && readOnly_) return bios::kWriteProtected;
  if (out) return ReadFully(fd_, offset, out, bytes) ? bios::kOk : bios::kCrcError;
  ++changes_;
  ownWrite_ = true;
  return WriteFully(fd_, offset, in, bytes) ? bios::kOk : bios::kControllerFailure;
}

}  // namespace media
