/*
 * Recognises floppy disks, checks destinations, moves sectors and prepares the track buffers for a
 * copy. DetectDisk turns drive type, media byte and reported size into an object of one of the
 * format classes, whose geometry comes from the bios format table. AllocateBuffers then works out
 * passes and buffers from that geometry, and sector access goes through Transfer and its retries.
 * Memory is reached through the replaceable functions in DiskMemory.
 */
#include "disk/Disk.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <new>
#include <string>
#include <typeinfo>

#include "disk/Diskbios.h"
#include "platform/vcl/message_box.h"

namespace {

constexpr std::int32_t kSectorBytes = 512;

// BIOS disk functions for sector transfers.
constexpr std::uint8_t kReadFunction = 0x02;
constexpr std::uint8_t kWriteFunction = 0x03;
constexpr int kTransferAttempts = 3;

// Media descriptors that name a format by themselves (DOS's values for the
// 40-track formats) and the two that depend on the drive.
constexpr std::uint8_t kMedia160k = 0xFE, kMedia180k = 0xFC, kMedia320k = 0xFF, kMedia360k = 0xFD;
constexpr std::uint8_t kMediaF9 = 0xF9, kMediaF0 = 0xF0;

// MemAvailable of /proc/meminfo: the memory the system can give without
// swapping, the nearest thing to the largest free block.
std::int64_t SystemAvailableMemory() {
  std::ifstream in("/proc/meminfo");
  std::string key;
  std::int64_t kb = 0;
  std::string unit;
  // Reads name, number and unit together and stops at the first entry that does not have this
  // shape.
  while (in >> key >> kb >> unit)
    if (key == "MemAvailable:") return kb * 1024;
  // 64 MB is assumed when the file cannot be read or the entry is not found.
  return std::int64_t(64) << 20;
}

TDiskMemory SystemMemory() {
  // The nothrow form returns null when memory runs out, which is what AllocateBuffers tests for; a
  // plain new would throw past its message.
  return {SystemAvailableMemory,
          [](std::size_t n) { return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[n]); }};
}

bool Transfer(std::uint8_t function, std::uint8_t drive, std::uint8_t head, std::uint8_t track,
              std::uint8_t sector, std::uint8_t count, std::uint8_t* buffer) {
  // No reset between attempts: a second try is what clears a disk-change
  // report or a transient error.
  for (int attempt = 0; attempt < kTransferAttempts; ++attempt) {
    TDiskRegisters r;
    r.AH = function;
    r.AL = count;
    // Track goes in the high byte and sector in the low one: track 5, sector 9 gives 0509h. DX
    // pairs head and drive the same way.
    r.CX = std::uint16_t(track << 8 | sector);
    r.DX = std::uint16_t(head << 8 | drive);
    r.Buffer = std::span<std::uint8_t>(buffer, std::size_t(count) * kSectorBytes);
    BiosDisk(r);
    // Bit 0 is the carry flag, which the BIOS sets on failure.
    if (!(r.Flags & 1)) return true;
  }
  return false;
}

}  // namespace

// Returned by reference so that both memory functions can be replaced; ResetDiskMemory puts the
// system's own back.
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
  // Here SectorCount covers the whole disk: 2 heads, 80 tracks and 18 sectors give 2880, and a
  // TotalSize of 1474560 bytes. AllocateBuffers later overwrites it with the count for one
  // cylinder, while TotalSize stays.
  SectorCount = std::int32_t(Heads) * Tracks * SectorsPerTrack;
  TotalSize = SectorCount * kSectorBytes;
}

TDisk::~TDisk() { FreeBuffers(); }

bool TDisk::AllocateBuffers(std::uint16_t& passes) {
  // Rounded down to whole sectors, then limited to the size of the disk, as more than that is of
  // no use.
  const std::int64_t largest = DiskMemory().LargestFreeBlock() / kSectorBytes * kSectorBytes;
  BufferBudget = std::int32_t(std::clamp<std::int64_t>(largest, 0, TotalSize));
  // Each format class sets its own TrackSize here, which the allocation below depends on.
  SetTrackSize();
  SectorCount = std::int32_t(Heads) * SectorsPerTrack;
  CylinderSize = SectorCount * kSectorBytes;
  // Less memory than one cylinder still copies one cylinder per pass (the
  // buffers below are allocated for every track anyway).
  CylindersPerPass = std::uint16_t(std::max<std::int32_t>(1, BufferBudget / CylinderSize));
  // Rounds up without fractions. At 18432 bytes per cylinder a budget of 552960 holds 30
  // cylinders, and 80 tracks need 79 / 30 + 1 = 3 passes.
  passes = std::uint16_t((Tracks - 1) / CylindersPerPass + 1);
  bool ok = true;
  for (int track = 0; track < Tracks; ++track) {
    for (int head = 0; head < Heads; ++head) {
      TrackBuffers[track][head] = DiskMemory().Allocate(std::size_t(TrackSize));
      if (!TrackBuffers[track][head]) {
        vcl::MessageDlg("Memory Allocation Error During GetMem()", vcl::mtError, vcl::mbOK, 0);
        // The loop carries on after a failure, so each missing buffer brings its own message.
        // Buffers obtained so far stay until FreeBuffers or the destructor releases them.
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
  return Transfer(kReadFunction, drive, head, track, sector, count, buffer);
}

bool TDisk::WriteSectors(std::uint8_t drive, std::uint8_t head, std::uint8_t track, std::uint8_t sector,
                         std::uint8_t count, const std::uint8_t* buffer) {
  // A write only reads the buffer.
  return Transfer(kWriteFunction, drive, head, track, sector, count, const_cast<std::uint8_t*>(buffer));
}

bool TDisk::CheckDestination(std::uint8_t destination) {
  // Compares the exact classes, so source and destination must be of the same format.
  return CheckDestinationWith(destination, [this](const TDisk& dest) { return typeid(dest) == typeid(*this); });
}

// Detects the destination's format, lets the caller's test judge it, then tries the first sector
// for reading and writing. A disk that DetectDisk cannot name gets the same message as one of the
// wrong type; a failed read returns false without a message.
bool TDisk::CheckDestinationWith(std::uint8_t destination, const std::function<bool(const TDisk&)>& accepted) {
  bool ok = true;
  std::unique_ptr<TDisk> dest;
  try {
    dest = DetectDisk(destination);
    if (!dest || !accepted(*dest)) {
      vcl::MessageDlg("Destination disk type does not match source.Make sure disk is properly formatted.",
                      vcl::mtError, vcl::mbOK, 0);
      ok = false;
    }
  } catch (const std::exception&) {
    vcl::MessageDlg("Destination disk error.  Make sure disk is properly formatted.", vcl::mtError, vcl::mbOK, 0);
    ok = false;
  }
  if (ok) {
    std::uint8_t sector[kSectorBytes];
    if (!ReadSectors(destination, 0, 0, 1, 1, sector)) {
      ok = false;
    } else {
      // The same sector written back unchanged: a test of write access.
      while (ok && !WriteSectors(destination, 0, 0, 1, 1, sector)) {
        if (vcl::MessageDlg("Could not write to destination drive.  Make sure disk is not write protected.",
                            vcl::mtError, vcl::mbRetryCancel, 0) != vcl::mrRetry)
          ok = false;
      }
    }
  }
  return ok;
}

bool T720kDisk::CheckDestination(std::uint8_t destination) {
  // Besides its own class, a destination whose format has media byte F0h is accepted.
  return CheckDestinationWith(destination, [this](const TDisk& dest) {
    return dest.MediaDescriptor == kMediaF0 || typeid(dest) == typeid(*this);
  });
}

// Defines constructor and SetTrackSize of a format class from the same table entry, so geometry
// and track size cannot drift apart.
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
  // Only the success of the read counts here; the sector's bytes are not looked at.
  if (!TDisk::ReadSectors(drive, 0, 0, 1, 1, sector)) return nullptr;
  const std::uint8_t media = DosMediaDescriptor(drive);
  switch (media) {
    case kMedia160k: return std::make_unique<T160kDisk>(drive);
    case kMedia180k: return std::make_unique<T180kDisk>(drive);
    case kMedia320k: return std::make_unique<T320kDisk>(drive);
    case kMedia360k: return std::make_unique<T360kDisk>(drive);
    // F9h and F0h are each used by two formats, so the drive type decides: F9h in a type 2 drive
    // is a 1200K disk, in type 3 or 4 a 720K one.
    case kMediaF9:
      if (type == 2) return std::make_unique<T1200kDisk>(drive);
      if (type == 3 || type == 4) return std::make_unique<T720kDisk>(drive);
      return nullptr;
    case kMediaF0:
      if (type == 4) return std::make_unique<T1440kDisk>(drive);
      if (type == 6) return std::make_unique<T2880kDisk>(drive);
      return nullptr;
    default: break;
  }
  // Any other media byte: the format by the size DOS reports.
  const std::int64_t size = DosDiskSize(drive);
  // The ranges are wide because DOS reports the space for files, less than the raw capacity: a
  // 1440K disk reports 1457664 bytes and falls in the second range. Sizes outside the ranges, such
  // as 600000 on a type 2 drive, end in nullptr.
  if (type == 3 || type == 4 || type == 6) {
    if (size >= 500000 && size < 750000) return std::make_unique<T720kDisk>(drive);
    if (size >= 750000 && size < 1700000) return std::make_unique<T1440kDisk>(drive);
    if (size >= 1700000 && size < 3200000) return std::make_unique<T2880kDisk>(drive);
  } else if (type == 2) {
    if (size > 50000 && size < 170000) return std::make_unique<T160kDisk>(drive);
    if (size >= 170000 && size < 200000) return std::make_unique<T180kDisk>(drive);
    if (size >= 200000 && size < 330000) return std::make_unique<T320kDisk>(drive);
    if (size >= 330000 && size < 500000) return std::make_unique<T360kDisk>(drive);
    if (size >= 750000 && size < 1500000) return std::make_unique<T1200kDisk>(drive);
  }
  return nullptr;
}

// A null disk gives "none", and a class not listed gives "TDisk" or the name of the listed class
// it derives from.
const char* DiskClassName(const TDisk* disk) {
  if (!disk) return "none";
  if (dynamic_cast<const T160kDisk*>(disk)) return "T160kDisk";
  if (dynamic_cast<const T180kDisk*>(disk)) return "T180kDisk";
  if (dynamic_cast<const T320kDisk*>(disk)) return "T320kDisk";
  if (dynamic_cast<const T360kDisk*>(disk)) return "T360kDisk";
  if (dynamic_cast<const T1200kDisk*>(disk)) return "T1200kDisk";
  if (dynamic_cast<const T720kDisk*>(disk)) return "T720kDisk";
  if (dynamic_cast<const T1440kDisk*>(disk)) return "T1440kDisk";
  if (dynamic_cast<const T2880kDisk*>(disk)) return "T2880kDisk";
  return "TDisk";
}
