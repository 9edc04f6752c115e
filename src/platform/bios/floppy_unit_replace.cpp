// FloppyUnit's replacement of a whole disk: the scratch image, or the boot
// sector held back from a disk written in place, between BeginReplace and
// CommitReplace.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/bios/floppy_formats.h"
#include "platform/bios/floppy_unit.h"

namespace bios {

struct ImageReplacement {
  ReplaceMode mode = ReplaceMode::kInPlace;
  std::string imagePath;           // the image's real path (kScratch)
  int imageFd = -1;                // a descriptor of the image of its own, for the commit
  std::uint64_t dev = 0, ino = 0;  // the image's identity: the disk this replacement belongs to
  bool attached = true;            // the unit holds that disk now
  ScratchImage scratch;            // kScratch
  // The unit's view of the disk at the beginning, for an abort.
  Geometry geometry;
  bool formatted = false;
  // kInPlace: once the first write made the disk's sector 0 zeros, the boot
  // sector as the operation has it, written to the disk at the commit.
  bool invalidated = false;
  std::array<std::uint8_t, kSectorSize> bootSector{};

  ImageReplacement() = default;
  ImageReplacement(const ImageReplacement&) = delete;
  ImageReplacement& operator=(const ImageReplacement&) = delete;
  ~ImageReplacement() {
    DiscardScratch(scratch);
    if (imageFd >= 0) ::close(imageFd);
  }
};

namespace {

// What a disk written in place holds in sector 0 until the commit.
constexpr std::array<std::uint8_t, kSectorSize> kNoBootSector{};

bool InPlace(const ImageReplacement* r) { return r && r->attached && r->mode == ReplaceMode::kInPlace; }

// The real path of the open image, when the path it was opened by still
// leads to it; empty otherwise.
std::string RealPathOf(const std::string& path, const struct stat& opened) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return {};
  std::string result(real);
  std::free(real);
  struct stat st {};
  if (::stat(result.c_str(), &st) != 0 || st.st_dev != opened.st_dev || st.st_ino != opened.st_ino) return {};
  return result;
}

// Where a scratch image cannot be made (no right to create files in the
// image's directory), the disk is written in place instead.
bool CannotCreateBeside(int error) { return error == EACCES || error == EPERM || error == EROFS; }

}  // namespace

// Made and ended here, where the replacement's type is complete.
FloppyUnit::FloppyUnit(int number) : number_(number) {}

FloppyUnit::~FloppyUnit() {
  AbortReplace();
  Eject();
}

std::uint8_t FloppyUnit::BeginReplace(ReplaceSeed seed) {
  if (driveType_ == 0 || fd_ < 0) return kTimeout;
  if (readOnly_) return kWriteProtected;
  if (replace_) return replace_->attached ? kOk : kBadCommand;
  struct stat st {};
  auto r = std::make_unique<ImageReplacement>();
  if (::fstat(fd_, &st) != 0 || (r->imageFd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0)) < 0) {
    lastError_ = errno;
    return kControllerFailure;
  }
  r->dev = std::uint64_t(st.st_dev);
  r->ino = std::uint64_t(st.st_ino);
  r->geometry = geometry_;
  r->formatted = formatted_;
  const std::string real = RealPathOf(path_, st);
  if (!real.empty() && ReplaceableByRename(st)) {
    const int error = CreateScratchImage(real, fd_, st, seed, r->scratch);
    if (error && !CannotCreateBeside(error)) {
      lastError_ = error;
      return kControllerFailure;
    }
    if (!error) {
      r->mode = ReplaceMode::kScratch;
      r->imagePath = real;
    }
  }
  replace_ = std::move(r);
  if (replace_->mode == ReplaceMode::kScratch) {
    ioFd_ = replace_->scratch.fd;
    ++changes_;
    ReloadStamp();
  }
  return kOk;
}

std::uint8_t FloppyUnit::CommitReplace() {
  if (!replace_) return kOk;
  ImageReplacement& r = *replace_;
  if (r.mode == ReplaceMode::kScratch) {
    // No other writer may be using the image the scratch replaces: the
    // commit holds it exclusively (the operation usually does already).
    ImageLock::Guard hold = r.attached ? lock_.Hold(LockMode::kExclusive) : ImageLock::Guard();
    if (!hold.Held()) {
      lastError_ = EBUSY;
      return kControllerFailure;
    }
    // The scratch is locked before it takes the image's name, so no other
    // program gets in between the rename and the unit's move to it.
    if (r.attached && !LockWholeFile(r.scratch.fd)) {
      lastError_ = errno;
      return kControllerFailure;
    }
    if (const int error = PutScratchInPlace(r.scratch, r.imagePath, r.imageFd)) {
      lastError_ = error;
      return kControllerFailure;
    }
    if (r.attached) {
      // The scratch image is the image now; the unit goes on with it, its
      // holds carried over to the new file.
      lock_.Detach();
      ::close(fd_);
      fd_ = ioFd_ = r.scratch.fd;
      r.scratch.fd = -1;
      lock_.Attach(fd_, true);
      struct stat st {};
      if (::fstat(fd_, &st) == 0) {
        imageDev_ = std::uint64_t(st.st_dev);
        imageIno_ = std::uint64_t(st.st_ino);
      }
    }
  } else if (r.invalidated) {
    // Everything else first on the disk, then the boot sector that makes
    // it a disk.
    if (::fdatasync(r.imageFd) != 0 || !PwriteAll(r.imageFd, r.bootSector.data(), kSectorSize, 0) ||
        ::fdatasync(r.imageFd) != 0) {
      lastError_ = errno;
      return kControllerFailure;
    }
  }
  const bool attached = r.attached;
  replace_.reset();
  if (attached) {
    ++changes_;
    ReloadStamp();
  }
  return kOk;
}

void FloppyUnit::AbortReplace() {
  if (!replace_) return;
  const bool attached = replace_->attached;
  if (attached && replace_->mode == ReplaceMode::kScratch) {
    ioFd_ = fd_;
    geometry_ = replace_->geometry;
    formatted_ = replace_->formatted;
  }
  replace_.reset();  // the scratch image goes with it
  if (attached) {
    ++changes_;
    ReloadStamp();
    if (!formatted_) LoadGeometry();
  }
}

ReplaceMode FloppyUnit::Replacing() const { return replace_ ? replace_->mode : ReplaceMode::kNone; }

bool FloppyUnit::HoldsReplacedDisk() const { return !replace_ || replace_->attached; }

bool FloppyUnit::WroteInPlace() const { return replace_ && replace_->mode == ReplaceMode::kInPlace && replace_->invalidated; }

void FloppyUnit::AttachReplacement() {
  if (!replace_ || replace_->attached || replace_->dev != imageDev_ || replace_->ino != imageIno_) return;
  replace_->attached = true;
  if (replace_->mode == ReplaceMode::kScratch) ioFd_ = replace_->scratch.fd;
}

void FloppyUnit::DetachReplacement() {
  if (!replace_ || !replace_->attached) return;
  replace_->attached = false;
  ioFd_ = fd_;
}

bool FloppyUnit::InvalidateBeforeWrite() {
  ImageReplacement* r = replace_.get();
  if (!InPlace(r) || r->invalidated) return true;
  // Reads go on seeing the boot sector that was there until one is written.
  r->bootSector.fill(0);
  if (!PreadAll(ioFd_, r->bootSector.data(), kSectorSize, 0)) r->bootSector.fill(0);
  if (!PwriteAll(ioFd_, kNoBootSector.data(), kSectorSize, 0) || ::fdatasync(ioFd_) != 0) {
    lastError_ = errno;
    return false;
  }
  r->invalidated = true;
  return true;
}

bool FloppyUnit::ReadImage(std::uint8_t* out, std::size_t n, off_t at) {
  if (!PreadAll(ioFd_, out, n, at)) {
    lastError_ = errno;
    return false;
  }
  if (at == 0 && n >= kSectorSize && InPlace(replace_.get()) && replace_->invalidated)
    std::memcpy(out, replace_->bootSector.data(), kSectorSize);
  return true;
}

bool FloppyUnit::WriteImage(const std::uint8_t* in, std::size_t n, off_t at) {
  if (!InvalidateBeforeWrite()) return false;
  if (at == 0 && n >= kSectorSize && InPlace(replace_.get())) {
    // The boot sector waits for the commit; the disk keeps its zeros.
    std::memcpy(replace_->bootSector.data(), in, kSectorSize);
    if (!PwriteAll(ioFd_, kNoBootSector.data(), kSectorSize, 0)) {
      lastError_ = errno;
      return false;
    }
    in += kSectorSize;
    n -= kSectorSize;
    at = off_t(kSectorSize);
  }
  if (n > 0 && !PwriteAll(ioFd_, in, n, at)) {
    lastError_ = errno;
    return false;
  }
  return true;
}

bool FloppyUnit::TruncateImage() {
  if (!InvalidateBeforeWrite()) return false;
  if (::ftruncate(ioFd_, 0) != 0) {
    lastError_ = errno;
    return false;
  }
  return true;
}

}  // namespace bios
