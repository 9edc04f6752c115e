// TDisk::CopyTo: a whole disk moved track by track, as many cylinders per
// pass as the buffers hold. The destination is replaced as one change
// (TDiskReplacement): what it gets is committed only once every track was
// written, so a copy that fails or stops leaves the old disk as it was.
#include "disk/disk.h"
#include "disk/disk_hold.h"
#include "disk/disk_questions.h"
#include "disk/disk_replacement.h"

class TDisk::Copier {
 public:
  Copier(TDisk& disk, std::uint8_t destination, const TTrackProgressEvent& readProgress,
         const TTrackProgressEvent& writeProgress)
      : disk_(disk), destination_(destination), readProgress_(readProgress), writeProgress_(writeProgress),
        sameDrive_(destination == disk.Drive), replacement_(destination, bios::ReplaceSeed::kCopyOfDisk) {}

  bool Run() {
    bool tested = false;
    if (!sameDrive_) {
      // Between two drives the destination is tested before anything is read.
      tested = true;
      ok_ = disk_.CheckDestination(destination_);
    }
    std::uint16_t passes = 1;
    if (ok_) ok_ = disk_.AllocateBuffers(passes);
    const int perPass = disk_.CylindersPerPass;
    int next = 0;
    for (int pass = 1; pass < passes; ++pass) {
      Read(next, next + perPass);
      const int start = next;
      next += perPass;
      ChangeToDestination(tested);
      Write(start, start + perPass);
      if (ok_ && sameDrive_) DiskInsertPrompt("Insert Source Disk", vcl::mbOK, disk_.Drive);
    }
    Read(next, disk_.Tracks);
    ChangeToDestination(tested);
    Write(next, disk_.Tracks);
    while (ok_ && replacement_.Commit() != bios::kOk) ok_ = RetryWrite();
    disk_.FreeBuffers();
    return ok_;
  }

 private:
  // On one drive: the destination disk goes in; it is tested once, after
  // the first change. Once writing has begun, the destination is the disk
  // it began on: another one is asked to be changed again.
  void ChangeToDestination(bool& tested) {
    if (ok_ && sameDrive_) {
      do {
        ok_ = DiskInsertPrompt("Insert Destination Disk", vcl::mbOKCancel, destination_) == vcl::mrOk;
      } while (ok_ && !replacement_.HoldsDisk());
    }
    if (ok_ && !tested) {
      tested = true;
      ok_ = disk_.CheckDestination(destination_);
    }
  }

  // Cylinders [first, end) of the source into their buffers. A stop request
  // takes effect after the track whose report asked for it.
  void Read(int first, int end) {
    const bios::ImageLock::Guard hold = Held(disk_.Drive, bios::LockMode::kShared);
    Move(first, end, readProgress_, "Error on disk read", [this](int c, int h) {
      return ReadSectors(disk_.Drive, std::uint8_t(h), std::uint8_t(c), 1, std::uint8_t(disk_.SectorsPerTrack),
                         disk_.TrackBuffers[c][h].get());
    });
  }

  void Write(int first, int end) {
    const bios::ImageLock::Guard hold = Held(destination_, bios::LockMode::kExclusive);
    while (ok_ && replacement_.Begin() != bios::kOk) ok_ = RetryWrite();
    Move(first, end, writeProgress_, "Error on disk write", [this](int c, int h) {
      return WriteSectors(destination_, std::uint8_t(h), std::uint8_t(c), 1, std::uint8_t(disk_.SectorsPerTrack),
                          disk_.TrackBuffers[c][h].get());
    });
  }

  // A pass holds its drive's image; one that another program is using
  // stops the copy (the user is told).
  bios::ImageLock::Guard Held(std::uint8_t drive, bios::LockMode mode) {
    if (!ok_) return {};
    bios::ImageLock::Guard hold = HoldDiskImageOrTell(drive, mode);
    if (!hold.Held()) ok_ = false;
    return hold;
  }

  template <class Transfer>
  void Move(int first, int end, const TTrackProgressEvent& progress, const char* error, Transfer transfer) {
    for (int c = first; c < end && ok_; ++c) {
      for (int h = 0; h < disk_.Heads && ok_; ++h) {
        ok_ = progress ? progress(std::uint16_t((c + 1) * 100 / disk_.Tracks), std::uint16_t(c)) : true;
        while (!transfer(c, h)) {
          if (Ask(error) != vcl::mrRetry) {
            ok_ = false;
            break;
          }
        }
      }
    }
  }

  // The error boxes say what the destination holds should the copy end there.
  int Ask(const char* error) {
    return DiskMessage(WithDiskLeftSentence(error, destination_, "The destination disk"), vcl::mtError,
                       vcl::mbRetryCancel);
  }
  bool RetryWrite() { return Ask("Error on disk write") == vcl::mrRetry; }

  TDisk& disk_;
  std::uint8_t destination_;
  const TTrackProgressEvent& readProgress_;
  const TTrackProgressEvent& writeProgress_;
  bool sameDrive_;
  TDiskReplacement replacement_;
  bool ok_ = true;
};

bool TDisk::CopyTo(std::uint8_t destination, const TTrackProgressEvent& readProgress,
                   const TTrackProgressEvent& writeProgress) {
  return Copier(*this, destination, readProgress, writeProgress).Run();
}
