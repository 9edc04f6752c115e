#include "disk/format_floppy.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "disk/disk_bios.h"
#include "disk/boot_program.h"
#include "disk/disk_hold.h"
#include "disk/disk_replacement.h"
#include "platform/bios/floppy_formats.h"
#include "platform/bios/int13.h"
#include "platform/dos/packed_time.h"
#include "platform/fat/boot_sector.h"
#include "platform/fat/dir_entry.h"

namespace {

constexpr std::size_t kSector = bios::kSectorSize;
constexpr std::size_t kDirEntry = sizeof(fat::RawDirEntry);
// One buffer holds the largest FAT of the four formats (nine sectors).
constexpr std::size_t kFatImageBytes = 9 * kSector;
constexpr std::uint8_t kLabelAttribute = 0x08;
constexpr std::uint8_t kFatHeaderFill = 0xFF;  // FAT bytes 1 and 2 after the media byte
constexpr int kFormatTypes = 4;

// Where the boot program keeps its copy of the diskette parameter table
// (11 bytes, in the part of the sector DOS 4's extended fields take), and
// the two bytes of the copy set ahead: sectors per track and head settle
// time.
constexpr std::size_t kParameterCopy = 0x2B;
constexpr std::size_t kCopySectorsPerTrack = 4, kCopyHeadSettle = 9;

// The boot sector's records of a native floppy format as the formatter
// writes them: the jump, the OEM name and the parameter block (no
// extended fields: their bytes are the boot program's work area).
fat::RawBootSector BootRecordOf(const bios::FloppyFormat& f) {
  fat::RawBootSector b{};
  // A short jump over the parameter block to the boot program, and a NOP.
  b.jump[0] = 0xEB;
  b.jump[1] = std::uint8_t(kBootProgramOffset - 2);
  b.jump[2] = 0x90;
  std::memcpy(b.oemName, "NARVI1.2", sizeof b.oemName);
  b.bytesPerSector.set(std::uint16_t(bios::kSectorSize));
  b.sectorsPerCluster = f.sectorsPerCluster;
  b.reservedSectors.set(1);  // the boot sector
  b.numFats = 2;
  b.rootEntries.set(std::uint16_t(f.rootEntries));
  b.totalSectors16.set(std::uint16_t(f.TotalSectors()));
  b.media = f.mediaDescriptor;
  b.sectorsPerFat.set(std::uint16_t(f.sectorsPerFat));
  b.sectorsPerTrack.set(std::uint16_t(f.sectorsPerTrack));
  b.heads.set(f.heads);
  return b;
}

TFormatRecord MakeRecord(const bios::FloppyFormat& f) {
  TFormatRecord r{};
  r.SectorCode = bios::kSectorSizeCode;
  r.SectorsPerTrack = std::uint8_t(f.sectorsPerTrack);
  r.LastTrack = std::uint8_t(f.tracks - 1);
  r.FatSectors = std::uint8_t(f.sectorsPerFat);
  r.RootSectors = std::uint8_t(f.rootEntries * kDirEntry / kSector);
  r.Media = f.mediaDescriptor;
  const fat::RawBootSector boot = BootRecordOf(f);
  std::memcpy(r.Bpb.data(), reinterpret_cast<const std::uint8_t*>(&boot) + offsetof(fat::RawBootSector, sectorsPerCluster),
              r.Bpb.size());
  return r;
}

// The records of the four types, in type order, from the native formats
// of the drive types 1 to 4.
const std::array<TFormatRecord, kFormatTypes>& Records() {
  static const std::array<TFormatRecord, kFormatTypes> records = [] {
    std::array<TFormatRecord, kFormatTypes> r{};
    for (int type = 1; type <= kFormatTypes; ++type) r[type - 1] = MakeRecord(*bios::NativeFormatOfDriveType(type));
    return r;
  }();
  return records;
}

// The DASD type for int 13h 17h by format type and change-line type
// (1 none, 2 present); 0: the combination cannot be formatted.
constexpr std::uint8_t kDasdTypes[kFormatTypes][2] = {{1, 2}, {0, 3}, {0, 4}, {0, 4}};

// Whether a drive of the BIOS type can format the format type.
bool DriveFormats(std::uint8_t driveType, int formatType) {
  switch (driveType) {
    case 1: return formatType == 1;
    case 2: return formatType == 1 || formatType == 2;
    case 3: return formatType == 3;
    case 4: return formatType == 3 || formatType == 4;
    default: return false;
  }
}

// One run of the formatter: its buffers and the bad-sector count.
class Formatter {
 public:
  Formatter(std::uint8_t drive, int type, std::uint8_t maxBad)
      : drive_(drive), record_(*FormatRecord(type)), maxBad_(maxBad), fat_(kFatImageBytes, 0),
        fields_(std::size_t(record_.SectorsPerTrack) * 4) {
    fat_[0] = record_.Media;
    fat_[1] = fat_[2] = kFatHeaderFill;
    firstData_ = record_.RootSectors + 2 * record_.FatSectors + 2;
  }

  int FormatTrack(std::uint8_t track, std::uint8_t head) {
    for (std::uint8_t s = 1; s <= record_.SectorsPerTrack; ++s) {
      std::uint8_t* f = &fields_[std::size_t(s - 1) * 4];
      f[0] = track;
      f[1] = head;
      f[2] = s;
      f[3] = record_.SectorCode;
    }
    return BiosDiskRetry(bios::kFormatTrack, drive_, track, head, 1, record_.SectorsPerTrack, fields_);
  }

  // Verifies a track; on a failure each sector once more on its own, the
  // bad ones marked in the FAT image.
  int VerifyTrack(std::uint8_t track, std::uint8_t head) {
    if (BiosVerify(drive_, track, head, 1, record_.SectorsPerTrack) == 0) return frSuccess;
    const std::uint8_t retries = DiskRetries;
    DiskRetries = 1;
    int result = frSuccess;
    for (std::uint8_t s = 1; s <= record_.SectorsPerTrack && result == frSuccess; ++s) {
      if (BiosVerify(drive_, track, head, s, 1) == 0) continue;
      const int n = s + record_.SectorsPerTrack * (head + 2 * track);
      if (n <= firstData_)
        result = frSystemArea;
      else if (MarkBadSector(n) && maxBad_ != 0 && badCount_ > maxBad_)
        result = frTooManyBad;
    }
    DiskRetries = retries;
    return result;
  }

  // Marks the cluster of sector n (1-based) bad (FAT12 value FF7h); false
  // when it was marked already.
  bool MarkBadSector(int n) {
    const int spc = record_.Bpb[0];
    const int cluster = (n - firstData_) / spc + 2;
    const std::size_t offset = std::size_t(cluster) * 3 / 2;
    std::uint16_t word = std::uint16_t(fat_[offset] | fat_[offset + 1] << 8);
    const std::uint16_t mark = (cluster & 1) ? 0xFF70 : 0x0FF7;
    if (word & mark) return false;
    word |= mark;
    fat_[offset] = std::uint8_t(word);
    fat_[offset + 1] = std::uint8_t(word >> 8);
    if (maxBad_ != 0) badCount_ += spc;
    return true;
  }

  // Boot sector, both FATs and the root directory from track 0 head 0
  // sector 1 on, a track side per write (the system area of every format
  // fits in cylinder 0).
  int WriteSystemArea(int type, const std::string& label, std::time_t stamp) {
    const std::size_t fatBytes = std::size_t(record_.FatSectors) * kSector;
    const std::size_t sectors = 1 + 2 * std::size_t(record_.FatSectors) + std::size_t(record_.RootSectors);
    std::vector<std::uint8_t> area(sectors * kSector, 0);
    const std::array<std::uint8_t, 512> boot = FormatBootSector(type);
    std::copy(boot.begin(), boot.end(), area.begin());
    for (std::size_t copy = 0; copy < 2; ++copy)
      std::copy_n(fat_.begin(), fatBytes, area.begin() + std::ptrdiff_t(kSector + copy * fatBytes));
    if (!fat::IsBlankLabel(label))
      WriteLabelEntry(std::span<std::uint8_t>(area).subspan(kSector + 2 * fatBytes, kSector), label, stamp);
    std::size_t first = 0;
    for (std::uint8_t head = 0; first < sectors; ++head) {
      const std::size_t n = std::min<std::size_t>(record_.SectorsPerTrack, sectors - first);
      const std::span<std::uint8_t> side = std::span<std::uint8_t>(area).subspan(first * kSector, n * kSector);
      if (BiosWrite(drive_, 0, head, 1, std::uint8_t(n), side) != 0) return frSystemArea;
      first += n;
    }
    return frSuccess;
  }

 private:
  static void WriteLabelEntry(std::span<std::uint8_t> sector, const std::string& label, std::time_t stamp) {
    fat::RawDirEntry e{};
    const fat::ShortName name = *fat::LabelName(label);
    std::memcpy(e.name, name.data(), sizeof e.name);
    e.attr = kLabelAttribute;
    const dos::PackedDateTime packed = dos::PackDateTime(stamp ? stamp : std::time(nullptr));
    e.time.set(std::uint16_t(packed & 0xFFFF));
    e.date.set(std::uint16_t(packed >> 16));
    std::memcpy(sector.data(), &e, sizeof e);
  }

  std::uint8_t drive_;
  const TFormatRecord& record_;
  std::uint8_t maxBad_;
  std::vector<std::uint8_t> fat_;
  std::vector<std::uint8_t> fields_;
  int firstData_ = 0;
  int badCount_ = 0;
};

int Run(std::uint8_t drive, std::uint8_t type, bool verify, std::uint8_t maxBad, const std::string& label,
        const TFormatCallback& callback, std::time_t stamp, TDiskReplacement& replacement) {
  const TFormatRecord& record = *FormatRecord(type);
  const std::uint8_t last = record.LastTrack;
  // A label no volume can hold fails before anything is written (the
  // callers check it beforehand and say why).
  if (!fat::LabelProblem(label).empty()) return frSystemArea;
  if (!DriveFormats(BiosDriveType(drive), type)) return frWrongDrive;
  Formatter formatter(drive, type, maxBad);
  if (!SetParameterTable(type)) return frNoMemory;
  std::uint8_t changeLine = 0;
  if (const std::uint8_t status = BiosChangeLineType(drive, changeLine)) return status;
  if (changeLine != 1 && changeLine != 2) return frNotFloppy;
  const std::uint8_t dasd = kDasdTypes[type - 1][changeLine - 1];
  if (dasd == 0) return frNoDasdType;
  BiosSetDasdType(drive, dasd);
  if (const std::uint8_t status = BiosSetMediaType(drive, last, record.SectorsPerTrack)) return status;
  BiosResetDisk(drive);
  // From here on the disk is written: as one change, which the BIOS calls
  // below fail on their own where it cannot begin (no disk, write-protected).
  if (replacement.Begin() == bios::kControllerFailure) return bios::kControllerFailure;
  for (int t = 0; t <= last; ++t) {
    const std::uint8_t track = std::uint8_t(t);
    if (callback(track, last, 1)) return frStopped;
    for (std::uint8_t head = 0; head < 2; ++head)
      if (const int status = formatter.FormatTrack(track, head)) return status;
    if (!verify) continue;
    if (callback(track, last, 2)) return frStopped;
    for (std::uint8_t head = 0; head < 2; ++head)
      if (const int result = formatter.VerifyTrack(track, head)) return result;
  }
  if (callback(0, last, 3)) return frStopped;
  return formatter.WriteSystemArea(type, label, stamp);
}

}  // namespace

const TFormatRecord* FormatRecord(int formatType) {
  if (formatType < 1 || formatType > kFormatTypes) return nullptr;
  return &Records()[std::size_t(formatType - 1)];
}

std::array<std::uint8_t, 512> FormatBootSector(int formatType) {
  std::array<std::uint8_t, 512> b{};
  // An unknown type gets type 4's parameters, the image's defaults.
  const fat::RawBootSector boot =
      BootRecordOf(*bios::NativeFormatOfDriveType(FormatRecord(formatType) ? formatType : 4));
  std::memcpy(b.data(), &boot, sizeof boot);
  // The work area past the parameter block is zero but for the two bytes
  // set ahead in the boot program's copy of the diskette parameter table.
  b[kParameterCopy + kCopySectorsPerTrack] = 18;
  b[kParameterCopy + kCopyHeadSettle] = 1;
  std::copy(kBootProgram.begin(), kBootProgram.end(), b.begin() + kBootProgramOffset);
  b[0x1FE] = 0x55;
  b[0x1FF] = 0xAA;
  return b;
}

int FormatFloppy(std::uint8_t drive, std::uint8_t formatType, bool verify, std::uint8_t maxBad,
                 const std::string& label, const TFormatCallback& callback, std::time_t stamp) {
  const TFormatRecord* record = FormatRecord(formatType);
  // Only the four formats and drives 0..7 are served; no caller passes
  // anything else.
  if (!record || drive > 7) return frWrongDrive;
  const std::string kept = label.substr(0, 11);
  if (callback(0, record->LastTrack, 0)) return frStopped;
  const bios::ImageLock::Guard hold = HoldDiskImage(drive, bios::LockMode::kExclusive);
  if (!hold.Held()) {
    callback(std::uint8_t(frImageInUse), record->LastTrack, 4);
    return frImageInUse;
  }
  // A format writes every track of its layout, so the new disk starts empty.
  TDiskReplacement replacement(drive, bios::ReplaceSeed::kEmpty);
  int result = Run(drive, formatType, verify, maxBad, kept, callback, stamp, replacement);
  // The new disk takes the old one's place only when complete; a failure is
  // reported while it is still open, so that the report can say what the
  // disk holds, and abandoned after.
  if (result == frSuccess && replacement.Commit() != bios::kOk) result = frSystemArea;
  callback(std::uint8_t(result), record->LastTrack, 4);
  return result;
}

std::string FormatResultText(int result) {
  switch (result) {
    case frSuccess: return "formatted";
    case frNoMemory: return "no memory for the buffers, or the diskette parameter table cannot be reached";
    case frWrongDrive: return "the drive cannot format this type";
    case frSystemArea: return "a bad sector in the system area, or the system area could not be written";
    case frTooManyBad: return "too many bad sectors";
    case frNoDasdType: return "the drive cannot format this type (no DASD type)";
    case frStopped: return "stopped";
    case frImageInUse: return "the disk image is being used by another program (an emulator, for example)";
    case frNotFloppy: return "the drive is not a floppy drive";
    default: break;
  }
  char text[48];
  std::snprintf(text, sizeof text, "BIOS error %02Xh", unsigned(result & 0xFF));
  return text;
}
