#include "disk/disk.h"

#include <algorithm>
#include <array>
#include <exception>
#include <new>
#include <string>
#include <typeinfo>
#include <vector>

#include "disk/disk_bios.h"
#include "disk/disk_hold.h"
#include "disk/disk_questions.h"
#include "platform/bios/int13.h"
#include "platform/win/system_info.h"

namespace {

constexpr std::int32_t kSectorBytes = std::int32_t(bios::kSectorSize);
constexpr int kTransferAttempts = 3;

// The largest block one copy pass may take: the system's free memory.
TDiskMemory SystemMemory() {
  return {[] { return std::int64_t(win::GetFreeSpace(0)); },
          [](std::size_t n) { return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[n]); }};
}

bool Transfer(std::uint8_t function, std::uint8_t drive, std::uint8_t head, std::uint8_t track,
              std::uint8_t sector, std::uint8_t count, std::uint8_t* buffer) {
  // No reset between attempts: a second try is what clears a disk-change
  // report or a transient error.
  for (int attempt = 0; attempt < kTransferAttempts; ++attempt) {
    bios::Registers r = BiosDiskRegisters(function, drive, track, head, sector, count,
                                          std::span<std::uint8_t>(buffer, std::size_t(count) * kSectorBytes));
    BiosDisk(r);
    if (!r.carry) return true;
  }
  return false;
}

// A disk size window of the recognition by size: a size in bytes that DOS
// reports for a disk of unusual media byte, in drives of the given BIOS
// types. `lowInclusive` says whether `low` itself belongs to the window.
struct SizeWindow {
  std::int64_t low;
  bool lowInclusive;
  std::int64_t high;  // exclusive
  std::array<std::uint8_t, 3> driveTypes;
  bool Holds(std::uint8_t type, std::int64_t size) const {
    const bool inDrive = std::find(driveTypes.begin(), driveTypes.end(), type) != driveTypes.end();
    return inDrive && (lowInclusive ? size >= low : size > low) && size < high;
  }
};

constexpr std::array<std::uint8_t, 3> k35InchDrives{3, 4, 6};
constexpr std::array<std::uint8_t, 3> k12MDrive{2, 2, 2};

// One class of the family: its format in the floppy format table, its name,
// the BIOS drive types in which its media byte names it (any drive when the
// byte belongs to this format alone), and its window of the recognition by
// size. The order is the order of the checks.
struct DiskClass {
  bios::FormatId format;
  const char* name;
  std::unique_ptr<TDisk> (*make)(std::uint8_t drive);
  std::array<std::uint8_t, 2> mediaDriveTypes;  // {0, 0}: any drive
  SizeWindow window;
  const std::type_info& type;
};

template <class T>
std::unique_ptr<TDisk> Make(std::uint8_t drive) {
  return std::make_unique<T>(drive);
}

const std::array<DiskClass, 8>& DiskClasses() {
  static const std::array<DiskClass, 8> classes{{
      {bios::FormatId::k160K, "T160kDisk", Make<T160kDisk>, {0, 0}, {50000, false, 170000, k12MDrive},
       typeid(T160kDisk)},
      {bios::FormatId::k180K, "T180kDisk", Make<T180kDisk>, {0, 0}, {170000, true, 200000, k12MDrive},
       typeid(T180kDisk)},
      {bios::FormatId::k320K, "T320kDisk", Make<T320kDisk>, {0, 0}, {200000, true, 330000, k12MDrive},
       typeid(T320kDisk)},
      {bios::FormatId::k360K, "T360kDisk", Make<T360kDisk>, {0, 0}, {330000, true, 500000, k12MDrive},
       typeid(T360kDisk)},
      {bios::FormatId::k1200K, "T1200kDisk", Make<T1200kDisk>, {2, 2}, {750000, true, 1500000, k12MDrive},
       typeid(T1200kDisk)},
      {bios::FormatId::k720K, "T720kDisk", Make<T720kDisk>, {3, 4}, {500000, true, 750000, k35InchDrives},
       typeid(T720kDisk)},
      {bios::FormatId::k1440K, "T1440kDisk", Make<T1440kDisk>, {4, 4}, {750000, true, 1700000, k35InchDrives},
       typeid(T1440kDisk)},
      {bios::FormatId::k2880K, "T2880kDisk", Make<T2880kDisk>, {6, 6}, {1700000, true, 3200000, k35InchDrives},
       typeid(T2880kDisk)},
  }};
  return classes;
}

bool MediaNames(const DiskClass& c, std::uint8_t media, std::uint8_t driveType) {
  if (bios::Format(c.format).mediaDescriptor != media) return false;
  return c.mediaDriveTypes[0] == 0 || driveType == c.mediaDriveTypes[0] || driveType == c.mediaDriveTypes[1];
}

// Whether some format of the table has this media byte.
bool KnownMedia(std::uint8_t media) {
  return std::any_of(bios::kFloppyFormats.begin(), bios::kFloppyFormats.end(),
                     [&](const bios::FloppyFormat& f) { return f.mediaDescriptor == media; });
}

}  // namespace

TDiskMemory& DiskMemory() {
  static TDiskMemory memory = SystemMemory();
  return memory;
}

void ResetDiskMemory() { DiskMemory() = SystemMemory(); }

TDisk::TDisk(std::uint8_t drive, const bios::FloppyFormat& format)
    : MediaDescriptor(format.mediaDescriptor),
      NativeType(format.nativeType),
      Heads(format.heads),
      Tracks(format.tracks),
      SectorsPerTrack(format.sectorsPerTrack) {
  Drive = drive;
  SectorCount = std::int32_t(Heads) * Tracks * SectorsPerTrack;
  TotalSize = SectorCount * kSectorBytes;
}

TDisk::~TDisk() { FreeBuffers(); }

bool TDisk::AllocateBuffers(std::uint16_t& passes) {
  const std::int64_t largest = DiskMemory().LargestFreeBlock() / kSectorBytes * kSectorBytes;
  BufferBudget = std::int32_t(std::clamp<std::int64_t>(largest, 0, TotalSize));
  SetTrackSize();
  SectorCount = std::int32_t(Heads) * SectorsPerTrack;
  CylinderSize = SectorCount * kSectorBytes;
  // Less memory than one cylinder still copies one cylinder per pass (the
  // buffers below are allocated for every track anyway).
  CylindersPerPass = std::uint16_t(std::max<std::int32_t>(1, BufferBudget / CylinderSize));
  passes = std::uint16_t((Tracks - 1) / CylindersPerPass + 1);
  bool ok = true;
  for (int track = 0; track < Tracks; ++track) {
    for (int head = 0; head < Heads; ++head) {
      TrackBuffers[track][head] = DiskMemory().Allocate(std::size_t(TrackSize));
      if (!TrackBuffers[track][head]) {
        DiskMessage("Memory Allocation Error During GetMem()", vcl::mtError, vcl::mbOK);
        ok = false;
      }
    }
  }
  return ok;
}

void TDisk::FreeBuffers() {
  for (auto& track : TrackBuffers)
    for (auto& buffer : track) buffer.reset();
}

bool TDisk::ReadSectors(std::uint8_t drive, std::uint8_t head, std::uint8_t track, std::uint8_t sector,
                        std::uint8_t count, std::uint8_t* buffer) {
  return Transfer(bios::kReadSectors, drive, head, track, sector, count, buffer);
}

bool TDisk::WriteSectors(std::uint8_t drive, std::uint8_t head, std::uint8_t track, std::uint8_t sector,
                         std::uint8_t count, const std::uint8_t* buffer) {
  // A write only reads the buffer.
  return Transfer(bios::kWriteSectors, drive, head, track, sector, count, const_cast<std::uint8_t*>(buffer));
}

bool TDisk::CheckDestination(std::uint8_t destination) {
  return CheckDestinationWith(destination, [this](const TDisk& dest) { return typeid(dest) == typeid(*this); });
}

bool TDisk::IsBlankDisk(std::uint8_t drive) const {
  // A new image file: never formatted, every byte 0, of this disk's size.
  // A real unformatted disk cannot be read at all; an image can, and with
  // nothing on it there is nothing a copy could destroy.
  if (drive >= bios::kUnitCount) return false;
  bios::FloppyUnit& unit = bios::Unit(drive);
  if (!unit.HasDisk() || unit.ImageSectors() != std::uint32_t(Heads) * Tracks * SectorsPerTrack) return false;
  std::vector<std::uint8_t> chunk(std::size_t(SectorsPerTrack) * kSectorBytes);
  for (std::uint32_t lba = 0; lba < unit.ImageSectors(); lba += SectorsPerTrack) {
    if (unit.ReadBlocks(lba, SectorsPerTrack, chunk.data()) != bios::kOk) return false;
    if (std::any_of(chunk.begin(), chunk.end(), [](std::uint8_t b) { return b != 0; })) return false;
  }
  return true;
}

bool TDisk::CheckDestinationWith(std::uint8_t destination, const std::function<bool(const TDisk&)>& accepted) {
  const bios::ImageLock::Guard hold = HoldDiskImageOrTell(destination, bios::LockMode::kExclusive);
  if (!hold.Held()) return false;
  bool ok = true;
  std::unique_ptr<TDisk> dest;
  try {
    // A blank image takes the source's format with the copy.
    const bool blank = IsBlankDisk(destination);
    if (!blank) dest = DetectDisk(destination);
    if (!blank && (!dest || !accepted(*dest))) {
      DiskMessage("Destination disk type does not match source.Make sure disk is properly formatted.",
                      vcl::mtError, vcl::mbOK);
      ok = false;
    }
  } catch (const std::exception&) {
    DiskMessage("Destination disk error.  Make sure disk is properly formatted.", vcl::mtError, vcl::mbOK);
    ok = false;
  }
  if (ok) {
    std::uint8_t sector[kSectorBytes];
    if (!ReadSectors(destination, 0, 0, 1, 1, sector)) {
      ok = false;
    } else {
      // The same sector written back unchanged: a test of write access.
      while (ok && !WriteSectors(destination, 0, 0, 1, 1, sector)) {
        if (DiskMessage("Could not write to destination drive.  Make sure disk is not write protected.",
                            vcl::mtError, vcl::mbRetryCancel) != vcl::mrRetry)
          ok = false;
      }
    }
  }
  return ok;
}

bool T720kDisk::CheckDestination(std::uint8_t destination) {
  return CheckDestinationWith(destination, [this](const TDisk& dest) {
    return dest.MediaDescriptor == bios::Format(bios::FormatId::k1440K).mediaDescriptor || typeid(dest) == typeid(*this);
  });
}

#define HV_DISK_CLASS(Class, Id)                                                               \
  Class::Class(std::uint8_t drive) : TDisk(drive, bios::Format(bios::FormatId::Id)) {}        \
  void Class::SetTrackSize() { TrackSize = std::int32_t(bios::Format(bios::FormatId::Id).TrackBytes()); }

HV_DISK_CLASS(T160kDisk, k160K)
HV_DISK_CLASS(T180kDisk, k180K)
HV_DISK_CLASS(T320kDisk, k320K)
HV_DISK_CLASS(T360kDisk, k360K)
HV_DISK_CLASS(T1200kDisk, k1200K)
HV_DISK_CLASS(T720kDisk, k720K)
HV_DISK_CLASS(T1440kDisk, k1440K)
HV_DISK_CLASS(T2880kDisk, k2880K)

#undef HV_DISK_CLASS

std::unique_ptr<TDisk> DetectDisk(std::uint8_t drive) {
  const std::uint8_t type = BiosDriveType(drive);
  std::uint8_t sector[kSectorBytes];
  if (!TDisk::ReadSectors(drive, 0, 0, 1, 1, sector)) return nullptr;
  const std::uint8_t media = DosMediaDescriptor(drive);
  if (KnownMedia(media)) {
    // A media byte of the table names the format, in the drives it belongs to.
    for (const DiskClass& c : DiskClasses())
      if (MediaNames(c, media, type)) return c.make(drive);
    return nullptr;
  }
  // Any other media byte: the format by the size DOS reports.
  const std::int64_t size = DosDiskSize(drive);
  for (const DiskClass& c : DiskClasses())
    if (c.window.Holds(type, size)) return c.make(drive);
  return nullptr;
}

const char* DiskClassName(const TDisk* disk) {
  if (!disk) return "none";
  for (const DiskClass& c : DiskClasses())
    if (typeid(*disk) == c.type) return c.name;
  return "TDisk";
}

bool TDisk::Format(const std::string& label, bool verify, const TFormatCallback& callback) {
  return FormatFloppy(Drive, NativeType, verify, 0, label, callback) == frSuccess;
}

std::unique_ptr<TDisk> DiskOfNativeType(std::uint8_t nativeType, std::uint8_t drive) {
  for (const DiskClass& c : DiskClasses())
    if (nativeType != 0 && bios::Format(c.format).nativeType == nativeType) return c.make(drive);
  return nullptr;
}
