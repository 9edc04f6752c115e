#include "platform/bios/floppy_unit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <vector>

#include "platform/bios/floppy_formats.h"

namespace bios {

namespace {

std::uint16_t Le16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

}  // namespace

void FloppyUnit::SetDriveType(int type) { driveType_ = DriveTypeInfoOf(type) ? type : 0; }

bool FloppyUnit::Insert(const std::string& imagePath) {
  const std::unique_lock<std::recursive_mutex> turn = lock_.TakeTurn();
  Eject();
  if (imagePath.empty()) return false;
  // O_NONBLOCK keeps a fifo from blocking the open; the type check below
  // refuses it (and devices) before anything is read.
  bool readOnly = false;
  int fd = ::open(imagePath.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    fd = ::open(imagePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    readOnly = true;
  }
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  // A file without write permission is write-protected even for a user
  // (root) whom the system would let write it.
  if (!readOnly && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    ::close(fd);
    fd = ::open(imagePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return false;
    }
    readOnly = true;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fd_ = ioFd_ = fd;
  imageDev_ = std::uint64_t(st.st_dev);
  imageIno_ = std::uint64_t(st.st_ino);
  lock_.Attach(fd_, !readOnly);
  readOnly_ = readOnly;
  path_ = imagePath;
  formatted_ = false;
  ++mediaId_;
  ++changes_;
  AttachReplacement();
  ReloadStamp();
  LoadGeometry();
  return true;
}

void FloppyUnit::Eject() {
  const std::unique_lock<std::recursive_mutex> turn = lock_.TakeTurn();
  if (fd_ < 0) return;
  DetachReplacement();
  lock_.Detach();
  ::close(fd_);
  fd_ = ioFd_ = -1;
  imageDev_ = imageIno_ = 0;
  readOnly_ = false;
  formatted_ = false;
  path_.clear();
  geometry_ = {};
  imageSectors_ = 0;
  stamp_ = {};
  ++mediaId_;
  ++changes_;
}

void FloppyUnit::ReloadStamp() {
  stamp_ = StampOf(ioFd_);
  ownWrite_ = false;
  imageSectors_ = stamp_.size > 0 ? std::uint32_t(std::min<std::int64_t>(stamp_.size / kSectorSize, 0xFFFFFFF))
                                  : 0;
}

bool FloppyUnit::ReplacedAtPath() const {
  struct stat st {};
  return fd_ >= 0 && ::stat(path_.c_str(), &st) == 0 &&
         (std::uint64_t(st.st_ino) != imageIno_ || std::uint64_t(st.st_dev) != imageDev_);
}

std::uint64_t FloppyUnit::Poll() {
  // A look from outside an operation (a watcher's) waits for one running
  // on another thread.
  const std::unique_lock<std::recursive_mutex> turn = lock_.TakeTurn();
  if (fd_ < 0) return changes_;
  const bool held = lock_.HeldHere();
  // Checked under this hold already: no other Holmvale writes the image
  // until it ends.
  if (held && verified_) {
    if (ownWrite_) ReloadStamp();
    return changes_;
  }
  // The image replaced by another file at the same path is a new disk
  // (under a hold, Hold made sure of the file).
  if (!held && ReplacedAtPath()) {
    const std::string path = path_;
    Insert(path);
    return changes_;
  }
  Revalidate(held);
  verified_ = held;
  return changes_;
}

void FloppyUnit::Revalidate(bool held) {
  if (ownWrite_) {
    // Our own writes counted as changes already; the file's new stamp is
    // taken here rather than after every write.
    ReloadStamp();
    return;
  }
  // A stamp that cannot tell a change is trusted only for a look outside a
  // hold (a watcher's); it stays as it is, for the next hold to check.
  const ImageStamp now = StampOf(ioFd_);
  if (now == stamp_ && (stamp_.settled || !held)) return;
  ++changes_;
  ReloadStamp();
  if (!formatted_) LoadGeometry();
}

ImageLock::Guard FloppyUnit::Hold(LockMode mode) {
  // A file renamed over the image between two tries is taken the next time;
  // one renamed there again and again is given up on after a few.
  constexpr int kReopenTries = 3;
  for (int attempt = 0;; ++attempt) {
    ImageLock::Guard hold = lock_.Hold(mode);
    if (!hold.Held() || !hold.Fresh()) return hold;
    verified_ = false;
    if (attempt == kReopenTries || !ReplacedAtPath()) return hold;
    hold.Release();
    const std::string path = path_;
    Insert(path);
  }
}

void FloppyUnit::WroteUpTo(std::uint32_t endLba) {
  ++changes_;
  ownWrite_ = true;
  imageSectors_ = std::max(imageSectors_, endLba);
}

void FloppyUnit::LoadGeometry() {
  const std::uint64_t bytes = std::uint64_t(stamp_.size > 0 ? stamp_.size : 0);
  if (const FloppyFormat* f = FormatOfSize(bytes)) {
    geometry_ = {f->tracks, f->heads, f->sectorsPerTrack};
    return;
  }
  // An image of another size: the geometry its BPB states (a jump
  // instruction first, as DOS requires before it trusts a BPB).
  std::uint32_t spt = 0, heads = 0;
  std::array<std::uint8_t, kSectorSize> boot{};
  if (imageSectors_ > 0 && ReadImage(boot.data(), boot.size(), 0) && (boot[0] == 0xEB || boot[0] == 0xE9) &&
      Le16(&boot[0x0B]) == kSectorSize) {
    spt = Le16(&boot[0x18]);
    heads = Le16(&boot[0x1A]);
  }
  if (spt < 1 || spt > 63 || heads < 1 || heads > 2) {
    const FloppyFormat* native = NativeFormatOfDriveType(driveType_);
    if (!native) native = &Format(FormatId::k1440K);
    spt = native->sectorsPerTrack;
    heads = native->heads;
  }
  const std::uint32_t perCylinder = spt * heads;
  geometry_ = {std::max<std::uint32_t>(1, (imageSectors_ + perCylinder - 1) / perCylinder), heads, spt};
}

std::uint8_t FloppyUnit::CheckReadable() const {
  if (driveType_ == 0 || fd_ < 0) return kTimeout;
  if (!DriveAcceptsGeometry(driveType_, geometry_.tracks, geometry_.sectorsPerTrack)) return kAddressMarkNotFound;
  return kOk;
}

std::uint8_t FloppyUnit::CheckWritable() const {
  if (const std::uint8_t s = CheckReadable()) return s;
  return readOnly_ ? kWriteProtected : kOk;
}

std::uint8_t FloppyUnit::SectorFault(std::uint32_t lba, unsigned op) const {
  if (lba >= imageSectors_) return kSectorNotFound;
  const auto it = badSectors_.find(lba);
  if (it != badSectors_.end() && (it->second.ops & op)) return it->second.status;
  return kOk;
}

bool FloppyUnit::ToLba(std::uint32_t track, std::uint32_t head, std::uint32_t sector, std::uint32_t& lba) const {
  if (sector < 1 || sector > geometry_.sectorsPerTrack || head >= geometry_.heads || track >= geometry_.tracks)
    return false;
  lba = (track * geometry_.heads + head) * geometry_.sectorsPerTrack + (sector - 1);
  return true;
}

std::uint8_t FloppyUnit::ReadAt(std::uint32_t lba, std::uint8_t* out) {
  if (const std::uint8_t s = SectorFault(lba, kFaultRead)) return s;
  return ReadImage(out, kSectorSize, off_t(lba) * kSectorSize) ? kOk : kCrcError;
}

std::uint8_t FloppyUnit::WriteAt(std::uint32_t lba, const std::uint8_t* in) {
  if (const std::uint8_t s = SectorFault(lba, kFaultWrite)) return s;
  const bool ok = WriteImage(in, kSectorSize, off_t(lba) * kSectorSize);
  WroteUpTo(lba + 1);
  return ok ? kOk : kControllerFailure;
}

std::uint32_t FloppyUnit::SoundRun(std::uint32_t lba, std::uint32_t count, unsigned op, std::uint8_t& fault) const {
  fault = kOk;
  std::uint32_t n = 0;
  for (; n < count; ++n)
    if ((fault = SectorFault(lba + n, op)) != kOk) break;
  return n;
}

// Block access moves the sectors before the first fault in one transfer
// (and notes the image's new stamp once), then reports that fault.
std::uint8_t FloppyUnit::ReadBlocks(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) {
  if (const std::uint8_t s = CheckReadable()) return s;
  std::uint8_t fault = kOk;
  const std::uint32_t sound = SoundRun(lba, count, kFaultRead, fault);
  if (sound > 0 && !ReadImage(out, std::size_t(sound) * kSectorSize, off_t(lba) * kSectorSize)) return kCrcError;
  return fault;
}

std::uint8_t FloppyUnit::WriteBlocks(std::uint32_t lba, std::uint32_t count, const std::uint8_t* in) {
  if (const std::uint8_t s = CheckWritable()) return s;
  std::uint8_t fault = kOk;
  const std::uint32_t sound = SoundRun(lba, count, kFaultWrite, fault);
  if (sound == 0) return fault;
  ++changes_;
  const bool ok = WriteImage(in, std::size_t(sound) * kSectorSize, off_t(lba) * kSectorSize);
  ReloadStamp();
  return ok ? fault : std::uint8_t(kControllerFailure);
}

std::uint32_t FloppyUnit::RunOf(std::uint32_t track, std::uint32_t head, std::uint32_t sector, std::uint32_t count,
                                unsigned op, std::uint32_t& first, std::uint8_t& status) const {
  // The sectors of one call follow each other in the image: the run up to
  // the first one that does not exist or fails moves in one transfer.
  status = kOk;
  std::uint32_t n = 0;
  for (; n < count; ++n) {
    std::uint32_t lba;
    if (!ToLba(track, head, sector + n, lba)) {
      status = kSectorNotFound;
      break;
    }
    if (n == 0) first = lba;
    if ((status = SectorFault(lba, op)) != kOk) break;
  }
  return n;
}

std::uint8_t FloppyUnit::Read(std::uint32_t track, std::uint32_t head, std::uint32_t sector, std::uint32_t count,
                              std::uint8_t* out, std::uint32_t& done) {
  done = 0;
  if (const std::uint8_t s = CheckReadable()) return s;
  std::uint32_t first = 0;
  std::uint8_t status = kOk;
  const std::uint32_t n = RunOf(track, head, sector, count, kFaultRead, first, status);
  if (n > 0 && !ReadImage(out, std::size_t(n) * kSectorSize, off_t(first) * kSectorSize)) return kCrcError;
  done = n;
  return status;
}

std::uint8_t FloppyUnit::Write(std::uint32_t track, std::uint32_t head, std::uint32_t sector, std::uint32_t count,
                               const std::uint8_t* in, std::uint32_t& done) {
  done = 0;
  if (const std::uint8_t s = CheckWritable()) return s;
  std::uint32_t first = 0;
  std::uint8_t status = kOk;
  const std::uint32_t n = RunOf(track, head, sector, count, kFaultWrite, first, status);
  if (n > 0) {
    const bool ok = WriteImage(in, std::size_t(n) * kSectorSize, off_t(first) * kSectorSize);
    WroteUpTo(first + n);
    if (!ok) return kControllerFailure;
  }
  done = n;
  return status;
}

std::uint8_t FloppyUnit::Verify(std::uint32_t track, std::uint32_t head, std::uint32_t sector, std::uint32_t count,
                                std::uint32_t& done) {
  done = 0;
  if (const std::uint8_t s = CheckReadable()) return s;
  for (; done < count; ++done) {
    std::uint32_t lba;
    if (!ToLba(track, head, sector + done, lba)) return kSectorNotFound;
    if (const std::uint8_t s = SectorFault(lba, kFaultVerify)) return s;
  }
  return kOk;
}

std::uint8_t FloppyUnit::FormatTrack(std::uint32_t track, std::uint32_t head, std::uint32_t sectors,
                                     std::span<const std::uint8_t> fields, std::uint8_t sizeCode,
                                     std::uint8_t filler, std::uint8_t gapLength) {
  if (driveType_ == 0 || fd_ < 0) return kTimeout;
  if (readOnly_) return kWriteProtected;
  const DriveTypeInfo* info = DriveTypeInfoOf(driveType_);
  if (head > info->maxHead || track > info->maxTrack || !DriveAcceptsGeometry(driveType_, track + 1, sectors))
    return kSectorNotFound;
  if (sizeCode != kSectorSizeCode) return kBadCommand;
  if (fields.size() < std::size_t(sectors) * 4) return kDmaBoundary;
  std::vector<bool> seen(sectors + 1, false);
  for (std::uint32_t i = 0; i < sectors; ++i) {
    const std::uint8_t* f = &fields[std::size_t(i) * 4];
    if (f[0] != (track & 0xFF) || f[1] != head || f[3] != sizeCode || f[2] < 1 || f[2] > sectors || seen[f[2]])
      return kBadCommand;
    seen[f[2]] = true;
  }
  if (track == 0 && head == 0 && sectors != geometry_.sectorsPerTrack) {
    // A new layout: what the image held no longer has addressable sectors.
    if (!TruncateImage()) return kControllerFailure;
    imageSectors_ = 0;
    geometry_ = {1, 1, sectors};
    ++mediaId_;
  } else if (sectors != geometry_.sectorsPerTrack) {
    // One sector count per disk: the layout begins at cylinder 0, head 0.
    return kBadCommand;
  }
  formatted_ = true;
  if (track == 0) geometry_.heads = std::max(geometry_.heads, head + 1);
  geometry_.tracks = std::max(geometry_.tracks, track + 1);
  lastGap_ = gapLength;
  const std::vector<std::uint8_t> data(std::size_t(sectors) * kSectorSize, filler);
  const std::uint32_t lba = (track * geometry_.heads + head) * sectors;
  const bool ok = WriteImage(data.data(), data.size(), off_t(lba) * kSectorSize);
  WroteUpTo(lba + sectors);
  return ok ? kOk : kControllerFailure;
}

std::uint8_t FloppyUnit::SetMediaType(std::uint32_t tracks, std::uint32_t sectorsPerTrack) {
  if (driveType_ == 0 || fd_ < 0) return kTimeout;
  if (!DriveAcceptsGeometry(driveType_, tracks, sectorsPerTrack)) return kMediaTypeNotFound;
  mediaType_ = {tracks, 2, sectorsPerTrack};
  return kOk;
}

std::uint8_t FloppyUnit::SetDasdType(std::uint8_t dasdType) {
  // DASD types and the drives they belong to (IBM AT BIOS, int 13h 17h).
  bool ok = false;
  switch (dasdType) {
    case 1: ok = driveType_ == 1; break;
    case 2:
    case 3: ok = driveType_ == 2; break;
    case 4: ok = driveType_ == 3 || driveType_ == 4 || driveType_ == 6; break;
    default: break;
  }
  if (!ok) return kBadCommand;
  dasdType_ = dasdType;
  return kOk;
}

void FloppyUnit::AddBadSector(std::uint32_t lba, unsigned ops, std::uint8_t status) {
  badSectors_[lba] = {ops, status};
}

void FloppyUnit::FailNextCalls(int n, std::uint8_t status) {
  failNext_ = n;
  failStatus_ = status;
}

void FloppyUnit::ClearFaults() {
  badSectors_.clear();
  failNext_ = 0;
}

std::uint8_t FloppyUnit::TakeInjectedFailure() {
  if (failNext_ <= 0) return kOk;
  --failNext_;
  return failStatus_;
}

}  // namespace bios
