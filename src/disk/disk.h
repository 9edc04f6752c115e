#pragma once
// The floppy disk formats and the buffers of a disk copy (TDisk and its
// eight classes), the recognition of the disk in a drive, and sector reads
// and writes through the BIOS disk service.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "disk/format_floppy.h"
#include "platform/bios/floppy_formats.h"

// A progress report of a copy: percent done and the track; true goes on.
using TTrackProgressEvent = std::function<bool(std::uint16_t Percent, std::uint16_t Track)>;

// Where the copy buffers come from. `LargestFreeBlock` is the memory one
// copy pass may hold (bytes); `Allocate` gives one track buffer or nullptr.
// The defaults are the system's available memory and the heap; tests set
// their own budget or make allocations fail.
struct TDiskMemory {
  std::function<std::int64_t()> LargestFreeBlock;
  std::function<std::unique_ptr<std::uint8_t[]>(std::size_t)> Allocate;
};
TDiskMemory& DiskMemory();
// Back to the system's figures.
void ResetDiskMemory();

class TDisk {
 public:
  static constexpr int kMaxTracks = 80;
  static constexpr int kMaxHeads = 2;

  std::uint8_t MediaDescriptor = 0;
  std::uint8_t NativeType = 0;
  std::uint8_t Drive = 0;
  std::uint8_t Heads = 0;
  std::uint16_t Tracks = 0;
  std::uint16_t SectorsPerTrack = 0;
  std::int32_t BufferBudget = 0;
  std::int32_t TrackSize = 0;
  // Total sectors after construction; AllocateBuffers reuses it for the
  // sectors of one cylinder.
  std::int32_t SectorCount = 0;
  std::int32_t TotalSize = 0;
  std::int32_t CylinderSize = 0;
  std::uint16_t CylindersPerPass = 0;
  // One buffer of TrackSize bytes per track and head between AllocateBuffers
  // and FreeBuffers, owned by the object.
  std::unique_ptr<std::uint8_t[]> TrackBuffers[kMaxTracks][kMaxHeads];

  virtual ~TDisk();
  TDisk(const TDisk&) = delete;
  TDisk& operator=(const TDisk&) = delete;

  virtual void SetTrackSize() = 0;
  // Sizes the copy passes from the buffer budget (passes receives their
  // number) and gives every track of the disk its buffer; false when an
  // allocation failed (each failure shows its error box).
  virtual bool AllocateBuffers(std::uint16_t& passes);
  virtual void FreeBuffers();
  // Before the first write of a copy: the destination holds a disk of this
  // format (or a blank image of its size) that can be written. Shows the
  // reason when it does not.
  virtual bool CheckDestination(std::uint8_t destination);
  // Copies the whole disk to the destination drive, track by track, in as
  // few passes as memory allows; on one drive it asks for the disks to be
  // changed. The progress reports return false to stop after the current
  // track. True when every track was written.
  virtual bool CopyTo(std::uint8_t destination, const TTrackProgressEvent& readProgress,
                      const TTrackProgressEvent& writeProgress);
  // Replaces the disk's volume label through the DOS control-block calls:
  // the old label is deleted, then the new one (its first 11 characters)
  // created; an empty label leaves the disk without one. True on success;
  // a disk image another program is using is left alone (the user told).
  virtual bool WriteVolumeLabel(const std::string& label);

  // Formats the disk as this object's format (its NativeType), with no
  // limit on bad sectors; true when FormatFloppy succeeded.
  bool Format(const std::string& label, bool verify, const TFormatCallback& callback);

  // BIOS read or write of `count` sectors of one track of `drive` (not
  // necessarily the object's), up to three attempts; true on success.
  static bool ReadSectors(std::uint8_t drive, std::uint8_t head, std::uint8_t track, std::uint8_t sector,
                   std::uint8_t count, std::uint8_t* buffer);
  static bool WriteSectors(std::uint8_t drive, std::uint8_t head, std::uint8_t track, std::uint8_t sector,
                    std::uint8_t count, const std::uint8_t* buffer);

 protected:
  // Sets the format's fields from its row of the floppy format table, then
  // runs the base construction for the drive.
  TDisk(std::uint8_t drive, const bios::FloppyFormat& format);
  // The check with the rule that decides whether the detected destination
  // is acceptable.
  bool CheckDestinationWith(std::uint8_t destination, const std::function<bool(const TDisk&)>& accepted);
  // Whether the drive holds a blank image (all zero bytes) of this format's
  // size, which a copy may fill as it is.
  bool IsBlankDisk(std::uint8_t drive) const;

 private:
  class Copier;
};

class T160kDisk final : public TDisk {
 public:
  explicit T160kDisk(std::uint8_t drive);
  void SetTrackSize() override;
};
class T180kDisk final : public TDisk {
 public:
  explicit T180kDisk(std::uint8_t drive);
  void SetTrackSize() override;
};
class T320kDisk final : public TDisk {
 public:
  explicit T320kDisk(std::uint8_t drive);
  void SetTrackSize() override;
};
class T360kDisk final : public TDisk {
 public:
  explicit T360kDisk(std::uint8_t drive);
  void SetTrackSize() override;
};
class T1200kDisk final : public TDisk {
 public:
  explicit T1200kDisk(std::uint8_t drive);
  void SetTrackSize() override;
};
class T720kDisk final : public TDisk {
 public:
  explicit T720kDisk(std::uint8_t drive);
  void SetTrackSize() override;
  // A destination formatted as 1.44 MB (media F0h) is accepted as well.
  bool CheckDestination(std::uint8_t destination) override;
};
class T1440kDisk final : public TDisk {
 public:
  explicit T1440kDisk(std::uint8_t drive);
  void SetTrackSize() override;
};
class T2880kDisk final : public TDisk {
 public:
  explicit T2880kDisk(std::uint8_t drive);
  void SetTrackSize() override;
};

// The object of the class that matches the disk in the drive, or nullptr
// when the disk cannot be read or its format is not recognised. Errors of
// the DOS layer (a disk DOS cannot use) propagate as EInOutError.
std::unique_ptr<TDisk> DetectDisk(std::uint8_t drive);

// The class name of a disk object ("T1440kDisk"), "none" for nullptr.
const char* DiskClassName(const TDisk* disk);

// The volume label of the disk in the drive as the DOS directory search
// finds it (letter + ":\*.*" with the volume-label attribute alone), the
// first "." of its name removed; empty when there is none or the drive
// cannot be read.
std::string ReadVolumeLabel(std::uint8_t drive);

// A new object of the class whose own format is the BIOS drive type's
// (1 360 KB, 2 1.2 MB, 3 720 KB, 4 1.44 MB, 6 2.88 MB) for the drive, or
// nullptr for another type.
std::unique_ptr<TDisk> DiskOfNativeType(std::uint8_t nativeType, std::uint8_t drive);

// What keeps DOS from using the disk in the drive, in words ("no disk in
// the drive", "the sector size is not 512 bytes", ...); empty when DOS can
// read its file system.
std::string DiskProblem(std::uint8_t drive);
// Why a drive on a hard-disk or CD-ROM image cannot be used now, as its
// file system says it (a whole sentence naming the drive and the image);
// empty when it can, and for other drives.
std::string ImageDriveProblem(std::uint8_t drive);
