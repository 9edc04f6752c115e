#pragma once
#include <array>
#include <cstdint>

namespace bios {

// Every floppy sector is 512 bytes (sector size code 2 in the address fields
// and in the diskette parameter table).
inline constexpr std::uint32_t kSectorSize = 512;
inline constexpr std::uint8_t kSectorSizeCode = 2;

// The eight PC diskette formats: their geometry, the media descriptor DOS
// gives them, the BIOS drive type they are native to (0 for the three old
// single-density 40-track formats of DOS 1.x) and the FAT12 layout DOS
// formats them with (one reserved sector, two FATs). This is the one table of
// floppy geometries; the BIOS units, the FAT volume and the disk utilities
// all read it.
struct FloppyFormat {
  const char* name;               // "1.44 MB"
  std::uint8_t mediaDescriptor;   // BPB byte 0x15 and first FAT byte
  std::uint8_t nativeType;        // BIOS drive type whose own format this is
  std::uint8_t heads;
  std::uint16_t tracks;           // cylinders
  std::uint16_t sectorsPerTrack;
  std::uint8_t sectorsPerCluster;
  std::uint16_t rootEntries;
  std::uint16_t sectorsPerFat;

  constexpr std::uint32_t TotalSectors() const { return std::uint32_t(heads) * tracks * sectorsPerTrack; }
  constexpr std::uint32_t TotalBytes() const { return TotalSectors() * kSectorSize; }
  constexpr std::uint32_t TrackBytes() const { return std::uint32_t(sectorsPerTrack) * kSectorSize; }
};

enum class FormatId { k160K, k180K, k320K, k360K, k1200K, k720K, k1440K, k2880K };

// Values from the IBM PC and DOS diskette formats (DOS 1.0 to 5.0).
inline constexpr std::array<FloppyFormat, 8> kFloppyFormats{{
    {"160 KB", 0xFE, 0, 1, 40, 8, 1, 64, 1},
    {"180 KB", 0xFC, 0, 1, 40, 9, 1, 64, 2},
    {"320 KB", 0xFF, 0, 2, 40, 8, 2, 112, 1},
    {"360 KB", 0xFD, 1, 2, 40, 9, 2, 112, 2},
    {"1.2 MB", 0xF9, 2, 2, 80, 15, 1, 224, 7},
    {"720 KB", 0xF9, 3, 2, 80, 9, 2, 112, 3},
    {"1.44 MB", 0xF0, 4, 2, 80, 18, 1, 224, 9},
    {"2.88 MB", 0xF0, 6, 2, 80, 36, 2, 240, 9},
}};

constexpr const FloppyFormat& Format(FormatId id) { return kFloppyFormats[static_cast<int>(id)]; }

// The format whose image has exactly this many bytes, or nullptr.
const FloppyFormat* FormatOfSize(std::uint64_t bytes);
// The native format of a BIOS drive type (1, 2, 3, 4, 6), or nullptr.
const FloppyFormat* NativeFormatOfDriveType(int driveType);

// What a BIOS drive type can hold. A drive reads media of its own density
// and the lower densities of the same family; the track limit keeps a
// 3.5-inch 80-track DD disk out of a 5.25-inch drive.
struct DriveTypeInfo {
  std::uint8_t type;          // 1, 2, 3, 4, 6 (the CMOS drive type numbers)
  std::uint8_t maxTrack;      // last cylinder number, as int 13h 08h reports it
  std::uint8_t maxSector;     // sectors per track of the native format
  std::uint8_t maxHead;       // 1
  std::uint8_t changeLine;    // int 13h 15h: 1 no change line, 2 change line
};

// nullptr for an unknown type (0 = no drive installed).
const DriveTypeInfo* DriveTypeInfoOf(int driveType);
// Whether a drive of this type can read and write media of this geometry.
bool DriveAcceptsGeometry(int driveType, std::uint32_t tracks, std::uint32_t sectorsPerTrack);

}  // namespace bios
