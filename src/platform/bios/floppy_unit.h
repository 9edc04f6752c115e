#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/bios/bios_status.h"
#include "platform/bios/image_lock.h"
#include "platform/bios/image_stamp.h"
#include "platform/bios/image_replace.h"

namespace bios {

// Cylinders, heads and sectors per track of the disk in a unit.
struct Geometry {
  std::uint32_t tracks = 0;
  std::uint32_t heads = 0;
  std::uint32_t sectorsPerTrack = 0;
  std::uint32_t Sectors() const { return tracks * heads * sectorsPerTrack; }
};

// Which accesses a bad sector fails.
enum FaultOps : unsigned { kFaultRead = 1, kFaultWrite = 2, kFaultVerify = 4, kFaultAll = 7 };

// One int 13h call as the unit saw it (tests read this log).
struct CallRecord {
  std::uint8_t function;
  std::uint32_t track;
  std::uint32_t head;
  std::uint32_t sector;
  std::uint32_t count;
  std::uint8_t status;
};

struct ImageReplacement;

// A floppy drive: a BIOS drive type and the disk image inserted in it.
//
// The disk is an image file holding its sectors in the usual order
// (cylinder, then head, then sector). A read-only file is a write-protected
// disk. The disk's geometry comes from the image size when it is one of the
// standard formats, else from the boot sector's BPB, else from the drive's
// own format; a format of cylinder 0 head 0 with another sector count starts
// a new layout (the image is cut and grows as tracks are formatted).
// Sectors past the end of the image do not exist (sector not found), so no
// access ever writes outside the image except a track format.
//
// Operations on the disk take a hold on the image file for their span
// (Hold, see image_lock.h), so that one writer at a time changes it, in
// this process and in any other that takes the same locks.
//
// All operations return a BIOS status (0 success). The unit never throws.
class FloppyUnit {
 public:
  explicit FloppyUnit(int number);
  ~FloppyUnit();
  FloppyUnit(const FloppyUnit&) = delete;
  FloppyUnit& operator=(const FloppyUnit&) = delete;

  int Number() const { return number_; }
  // 0 = no drive installed; else 1, 2, 3, 4 or 6.
  int DriveType() const { return driveType_; }
  void SetDriveType(int type);

  // Opens the image file (read-write, or read-only as a write-protected
  // disk). Anything but a readable regular file leaves the drive empty and
  // returns false. Inserting ejects the previous disk.
  bool Insert(const std::string& imagePath);
  void Eject();
  bool HasDisk() const { return fd_ >= 0; }
  bool WriteProtected() const { return readOnly_; }
  const std::string& ImagePath() const { return path_; }

  // Changes with every insert and eject and with every format that starts a
  // new layout: the disk in the drive is not the one it was.
  std::uint64_t MediaId() const { return mediaId_; }
  // Changes with every change of the disk's contents by any path (writes,
  // formats, media changes through the unit, and changes other programs made
  // to the image file, which this call notices). Layers that cache what they
  // read compare it before trusting their cache. Under a hold the image is
  // checked once, at the first call after the hold was taken afresh, and a
  // stamp that cannot tell a change (one taken within a clock tick of the
  // last write) counts as one; from then on until the hold ends only this
  // unit's own writes change the disk.
  std::uint64_t Poll();

  // Holds the image for one operation: shared to read it, exclusive to
  // change it (see ImageLock). Without a disk the guard holds nothing. A
  // hold taken afresh first makes sure the unit has the file now at the
  // image's path (another one renamed there is inserted instead). Refused
  // (the guard not Held) while another program holds a lock that conflicts.
  [[nodiscard]] ImageLock::Guard Hold(LockMode mode);
  // How long a hold waits for another Holmvale (kDefaultLockWait).
  void SetLockWait(std::chrono::milliseconds wait) { lock_.SetWait(wait); }

  Geometry MediaGeometry() const { return geometry_; }
  // Whole sectors held by the image.
  std::uint32_t ImageSectors() const { return imageSectors_; }

  // Logical-block access (sector 0 = cylinder 0, head 0, sector 1), for the
  // file system. Fails as int 13h would: no disk, media the drive cannot
  // read, sectors past the end, bad sectors.
  std::uint8_t ReadBlocks(std::uint32_t lba, std::uint32_t count, std::uint8_t* out);
  std::uint8_t WriteBlocks(std::uint32_t lba, std::uint32_t count, const std::uint8_t* in);

  // int 13h services on cylinder/head/sector addresses (sectors from 1).
  // `done` receives the number of sectors transferred before a failure.
  std::uint8_t Read(std::uint32_t track, std::uint32_t head, std::uint32_t sector, std::uint32_t count,
                    std::uint8_t* out, std::uint32_t& done);
  std::uint8_t Write(std::uint32_t track, std::uint32_t head, std::uint32_t sector, std::uint32_t count,
                     const std::uint8_t* in, std::uint32_t& done);
  std::uint8_t Verify(std::uint32_t track, std::uint32_t head, std::uint32_t sector, std::uint32_t count,
                      std::uint32_t& done);
  // Formats one track with `sectors` sectors whose address fields (4 bytes
  // each: cylinder, head, sector number, size code) are given; every sector
  // is filled with `filler`. The address fields must name this track and
  // head, size code 2 and each sector number 1..sectors once.
  std::uint8_t FormatTrack(std::uint32_t track, std::uint32_t head, std::uint32_t sectors,
                           std::span<const std::uint8_t> addressFields, std::uint8_t sizeCode,
                           std::uint8_t filler, std::uint8_t gapLength);
  // Replacing the whole disk (a copy or a format onto it), as one change.
  // From BeginReplace on, every write of the unit to this disk goes to a
  // scratch image beside the image file (see image_replace.h), seeded as
  // `seed` says, which takes the image's name at CommitReplace only: until
  // then the image file stays exactly as it was, and AbortReplace (or the
  // unit's end) removes the scratch file. Where the image cannot be
  // replaced so (its directory cannot be written; the file has other links
  // or another owner), the disk is written in place instead, with its boot
  // sector invalid from the first write until the commit writes it last, so
  // that an unfinished disk is plainly unformatted. Reads see the disk as
  // the operation has written it. The replacement belongs to this disk:
  // ejected (a one-drive copy changes disks), it waits, and it holds again
  // when the same image file is inserted.
  // BeginReplace: kOk (also when begun already on this disk); kTimeout
  // without a disk; kWriteProtected; kBadCommand while another disk than
  // the one of an open replacement is in the drive; kControllerFailure when
  // the scratch image cannot be made (LastIoError). CommitReplace: kOk, or
  // kControllerFailure with the replacement still open (to retry or abort).
  std::uint8_t BeginReplace(ReplaceSeed seed);
  std::uint8_t CommitReplace();
  void AbortReplace();
  ReplaceMode Replacing() const;
  // Whether the drive holds the disk of the replacement (true without one).
  bool HoldsReplacedDisk() const;
  // Written in place and unfinished: the disk is unformatted until the commit.
  bool WroteInPlace() const;
  // The errno of the last host read or write of the image that failed.
  int LastIoError() const { return lastError_; }

  // int 13h 18h: the format the next format will have.
  std::uint8_t SetMediaType(std::uint32_t tracks, std::uint32_t sectorsPerTrack);
  Geometry MediaType() const { return mediaType_; }
  // int 13h 17h: DASD type 1 (360 KB in 360 KB drive), 2 (360 KB in 1.2 MB
  // drive), 3 (1.2 MB in 1.2 MB drive), 4 (720 KB / 1.44 MB in 3.5-inch drive).
  std::uint8_t SetDasdType(std::uint8_t dasdType);
  std::uint8_t DasdType() const { return dasdType_; }
  // The gap length of the last track format (from the parameter table).
  std::uint8_t LastFormatGapLength() const { return lastGap_; }

  // Fault injection. A bad sector fails the given accesses with `status`
  // through every path (int 13h and block access). FailNextCalls makes the
  // next n int 13h data calls (read, write, verify, format) fail with
  // `status`, then calls succeed again.
  void AddBadSector(std::uint32_t lba, unsigned ops, std::uint8_t status = kCrcError);
  void FailNextCalls(int n, std::uint8_t status = kTimeout);
  void ClearFaults();
  // Consumes one pending failure of FailNextCalls; kOk when there is none.
  std::uint8_t TakeInjectedFailure();

  // The log of int 13h calls made on this unit, oldest first.
  const std::vector<CallRecord>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }
  void LogCall(const CallRecord& record) { calls_.push_back(record); }

 private:
  struct BadSector {
    unsigned ops;
    std::uint8_t status;
  };
  std::uint8_t CheckReadable() const;
  std::uint8_t CheckWritable() const;
  std::uint8_t SectorFault(std::uint32_t lba, unsigned op) const;
  // How many of `count` sectors from `lba` can be accessed before the first
  // fault (`fault`: its status, kOk when there is none).
  std::uint32_t SoundRun(std::uint32_t lba, std::uint32_t count, unsigned op, std::uint8_t& fault) const;
  bool ToLba(std::uint32_t track, std::uint32_t head, std::uint32_t sector, std::uint32_t& lba) const;
  // How many of `count` sectors from (track, head, sector) can be moved
  // (the first LBA in `first`), and the status of the one that stops the run.
  std::uint32_t RunOf(std::uint32_t track, std::uint32_t head, std::uint32_t sector, std::uint32_t count, unsigned op,
                      std::uint32_t& first, std::uint8_t& status) const;
  // The disk's bytes where they are read and written (the image, or the
  // scratch image of a replacement); false on a host failure.
  bool ReadImage(std::uint8_t* out, std::size_t n, off_t at);
  bool WriteImage(const std::uint8_t* in, std::size_t n, off_t at);
  bool TruncateImage();
  // A replacement written in place: the boot sector invalidated before the
  // first write; false when that fails.
  bool InvalidateBeforeWrite();
  // The replacement of the disk now inserted, if any, takes over its I/O;
  // before an eject it lets go of it.
  void AttachReplacement();
  void DetachReplacement();
  std::uint8_t ReadAt(std::uint32_t lba, std::uint8_t* out);
  std::uint8_t WriteAt(std::uint32_t lba, const std::uint8_t* in);
  void LoadGeometry();
  void ReloadStamp();
  // Whether the image's path names another file than the one inserted.
  bool ReplacedAtPath() const;
  // Compares the image's stamp with the one last taken: a change counts as
  // a change of the disk, and so, under a hold, does a stamp that cannot
  // tell one.
  void Revalidate(bool held);
  // After a write of ours that reached sector endLba - 1: a change, and the
  // image at least that long.
  void WroteUpTo(std::uint32_t endLba);

  int number_;
  int driveType_ = 0;
  int fd_ = -1;    // the image file
  int ioFd_ = -1;  // where the disk's sectors are: fd_, or a replacement's scratch image
  std::uint64_t imageDev_ = 0, imageIno_ = 0;  // the image file's identity
  int lastError_ = 0;
  std::unique_ptr<ImageReplacement> replace_;
  bool readOnly_ = false;
  bool formatted_ = false;  // geometry set by a format, not inferred
  bool ownWrite_ = false;   // written since the stamp was taken
  std::string path_;
  Geometry geometry_;
  std::uint32_t imageSectors_ = 0;
  std::uint64_t mediaId_ = 0;
  std::uint64_t changes_ = 0;
  ImageStamp stamp_;
  ImageLock lock_;
  bool verified_ = false;   // the image checked since the hold was taken
  std::uint8_t dasdType_ = 0;
  std::uint8_t lastGap_ = 0;
  Geometry mediaType_;
  std::map<std::uint32_t, BadSector> badSectors_;
  int failNext_ = 0;
  std::uint8_t failStatus_ = kTimeout;
  std::vector<CallRecord> calls_;
};

}  // namespace bios
