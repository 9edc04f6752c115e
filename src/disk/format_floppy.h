#pragma once
// The low-level floppy format: every track formatted and verified through
// the BIOS, bad sectors marked in the FAT, then the boot sector, two FATs
// and the root directory (with the volume label) written.
#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

// A report of the formatter: Value, LastTrack and Stage (0 start, 1 about
// to format track Value, 2 about to verify track Value, 3 about to write
// the system area, 4 finished with result Value). True asks it to stop;
// the answer to stage 4 is ignored.
using TFormatCallback = std::function<bool(std::uint8_t Value, std::uint8_t LastTrack, std::uint8_t Stage)>;

// FormatFloppy's results (one byte, read as signed). Other positive values
// are the BIOS status of the failed call.
enum TFormatResult : int {
  frSuccess = 0,
  frNoMemory = -1,      // no buffers, or the parameter table cannot be reached
  frWrongDrive = -2,    // the drive cannot format this type
  frSystemArea = -3,    // bad sector up to the first data sector, or system area not written
  frTooManyBad = -4,
  frNoDasdType = -5,
  frStopped = -6,
  frImageInUse = -7,    // another program is using the disk image
  frNotFloppy = 1,      // change-line type neither 1 nor 2
};

// The format parameter record of one format type (1 360 KB, 2 1.2 MB,
// 3 720 KB, 4 1.44 MB), 20 bytes as the formatter keeps it, derived from the
// floppy format table.
struct TFormatRecord {
  std::uint8_t SectorCode;      // size code of the address fields (2 = 512 bytes)
  std::uint8_t SectorsPerTrack;
  std::uint8_t LastTrack;
  std::uint8_t FatSectors;
  std::uint8_t RootSectors;
  std::uint8_t Media;
  // Bytes 0Dh .. 1Ah of the boot sector: sectors per cluster, reserved
  // sectors (2), FATs, root entries (2), total sectors (2), media, sectors
  // per FAT (2), sectors per track (2), low byte of the heads.
  std::array<std::uint8_t, 14> Bpb;
};
static_assert(sizeof(TFormatRecord) == 20);

// The record of a format type 1..4; nullptr for any other.
const TFormatRecord* FormatRecord(int formatType);

// The 512-byte boot sector the formatter writes for a format type 1..4.
std::array<std::uint8_t, 512> FormatBootSector(int formatType);

// Formats the disk in `drive` (0..7) as type 1..4. maxBad 0 means no limit
// on bad sectors. `label` is cut to 11 characters; a blank one writes no
// label entry, and one that fat::LabelProblem refuses fails the format
// (frSystemArea) before anything is written. `stamp` is the time written
// into the label entry (0: now). The disk is written as one replacement
// (TDiskReplacement): it takes the old disk's place only once the format
// has succeeded.
int FormatFloppy(std::uint8_t drive, std::uint8_t formatType, bool verify, std::uint8_t maxBad,
                 const std::string& label, const TFormatCallback& callback, std::time_t stamp = 0);

// What a result of FormatFloppy means, in words for an error message.
std::string FormatResultText(int result);
