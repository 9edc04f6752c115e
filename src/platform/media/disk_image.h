#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/bios/image_lock.h"
#include "platform/bios/image_stamp.h"
#include "platform/media/disk_layout.h"

namespace media {

// A hard-disk image file or block device, open for reading its partitions.
//
// The image is a raw disk (a fixed VHD counts, without its footer) whose
// sector 0 holds an MBR or a GPT, or a file system (a "superfloppy"); a
// block device is opened only when it is the path given, held exclusively
// and never while mounted (see block_device_check.h). A file the user may
// not write, or without write permission bits, or a read-only device, is
// write-protected.
//
// Transfers return a BIOS status (bios/bios_status.h): kOk; kSectorNotFound
// for bytes outside [0, DiskBytes()); kWriteProtected; kCrcError when a read
// fails and kControllerFailure when a write does; kTimeout once the image is
// gone; kTimeout too when another program holds the image (see Hold). No
// transfer ever touches a byte outside [0, DiskBytes()).
//
// The image's lock (bios/image_lock.h) is taken around every transfer,
// shared to read and exclusive to write, and by Hold for an operation's
// span, so that another Holmvale, hvtool or QEMU never writes the image
// while this one uses it. Threads take turns through the lock: each
// transfer, Poll and Hold is safe from any thread, and partition windows
// on several threads may share one image.
class DiskImage {
 public:
  // Opens the image and reads its partition table. Throws MediaError with a
  // sentence for the user when the path is no readable disk: missing or
  // unreadable, not a regular file or block device, a mounted or busy
  // device, another image format (see foreign_formats.h), too small, or
  // nothing readable in it (see partition_table.h).
  static std::shared_ptr<DiskImage> Open(const std::string& path);
  ~DiskImage();
  DiskImage(const DiskImage&) = delete;
  DiskImage& operator=(const DiskImage&) = delete;

  const std::string& Path() const { return path_; }
  bool IsBlockDevice() const { return blockDevice_; }
  bool WriteProtected() const { return readOnly_; }
  // False once Poll found the image gone: its path replaced by something
  // that is no disk, or a table nothing can be read from. GoneReason() then
  // says why; a later Poll that finds a disk there again brings it back.
  bool Present() const { return fd_ >= 0; }
  const std::string& GoneReason() const { return goneReason_; }
  const DiskLayout& Layout() const { return layout_; }
  std::uint64_t DiskBytes() const { return layout_.diskBytes; }

  std::uint8_t Read(std::uint64_t offset, std::size_t bytes, std::uint8_t* out);
  std::uint8_t Write(std::uint64_t offset, std::size_t bytes, const std::uint8_t* in);

  // Holds the image for one operation (see ImageLock::Hold): shared to
  // read it, exclusive to change it. A guard that is not Held means
  // another program is using the image. The first Poll under a hold taken
  // afresh checks the file for another program's changes.
  [[nodiscard]] bios::ImageLock::Guard Hold(bios::LockMode mode);
  // This thread's turn among the process's threads, without locking the
  // file: for reading Layout() while another thread's Poll may read it anew.
  [[nodiscard]] std::unique_lock<std::recursive_mutex> TakeTurn() { return lock_.TakeTurn(); }
  // How long a hold waits for another Holmvale (bios::kDefaultLockWait).
  void SetLockWait(std::chrono::milliseconds wait) { lock_.SetWait(wait); }

  // A counter that changes whenever the disk's contents may have changed:
  // our own writes, and, for an image file, another program's changes to it
  // (noticed here by the file's stamp, bios/image_stamp.h; under a hold a
  // stamp that cannot tell a change counts as one), after which the
  // partition table is read again. Our own writes make it read again only
  // when they reach the table's sectors (DiskLayout::tableSectors). A block
  // device's size is checked; other programs' writes to a device cannot be
  // seen.
  std::uint64_t Poll();
  // Changes when the disk is another one: the path replaced by another file
  // or medium, the partition table changed, the image gone or back.
  std::uint64_t MediaId() const { return mediaId_; }

 private:
  using Stamp = bios::ImageStamp;
  explicit DiskImage(std::string path) : path_(std::move(path)) {}

  // Opens the path and reads it whole (throws MediaError); on success the
  // previous file is closed.
  void Load();
  // Reads the table of the open file again after a change by another
  // program; true when the layout is still the same.
  bool Reread();
  // Loads the path again; on failure the image is gone.
  void Reload();
  // Closes the open file, giving up its locks first.
  void CloseFd();
  Stamp StampOfFd() const;
  // Poll's look at an open image: another file at the path, a device of
  // another size, or another program's write.
  void LookForChanges(bool named, std::uint64_t ino, std::uint64_t dev, bool held);
  // Takes the stamp `now` after our own writes, and reads the table again
  // when they reached one of its sectors.
  void AfterOwnWrites(const Stamp& now);
  // The stamp after our own writes, `now`, settled where the file system
  // makes sure that any later change gives another one (see the definition).
  Stamp SettledIfFineTimes(const Stamp& now);
  std::uint8_t Transfer(std::uint64_t offset, std::size_t bytes, std::uint8_t* out, const std::uint8_t* in);

  std::string path_;
  int fd_ = -1;
  bool blockDevice_ = false;
  bool readOnly_ = false;
  bool ownWrite_ = false;  // written since the stamp was taken
  bool tableWritten_ = false;  // ... and to one of the layout's table sectors
  bool verified_ = false;  // checked for other writers under the holds now taken
  DiskLayout layout_;
  std::vector<std::uint8_t> tableBytes_;  // the table sectors' bytes the layout was read from
  Stamp stamp_;
  Stamp goneStamp_;  // the path's stamp when it was last found to be no disk
  std::string goneReason_;
  std::uint64_t changes_ = 0;
  std::uint64_t mediaId_ = 0;
  bios::ImageLock lock_;
};

}  // namespace media
