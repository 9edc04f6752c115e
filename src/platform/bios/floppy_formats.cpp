#include "platform/bios/floppy_formats.h"

namespace bios {

namespace {

// The CMOS drive types with the geometry their int 13h 08h reports. Only
// the old 360 KB drives lack a disk-change line.
constexpr std::array<DriveTypeInfo, 5> kDriveTypes{{
    {1, 39, 9, 1, 1},
    {2, 79, 15, 1, 2},
    {3, 79, 9, 1, 2},
    {4, 79, 18, 1, 2},
    {6, 79, 36, 1, 2},
}};

// Media families by density. Track counts allow the few extra cylinders
// that some formatters use; sector counts go up to the densest formats in
// common use (DMF's 21 sectors on 1.44 MB media).
struct MediaFamily {
  std::uint32_t maxTracks;
  std::uint32_t minSectors;
  std::uint32_t maxSectors;
};
constexpr MediaFamily kDouble40{42, 1, 10};   // 160 KB to 360 KB
constexpr MediaFamily kHigh525{83, 11, 18};   // 1.2 MB
constexpr MediaFamily kDouble35{83, 1, 10};   // 720 KB
constexpr MediaFamily kHigh35{83, 11, 21};    // 1.44 MB
constexpr MediaFamily kExtra35{83, 22, 42};   // 2.88 MB

bool Fits(const MediaFamily& f, std::uint32_t tracks, std::uint32_t spt) {
  return tracks >= 1 && tracks <= f.maxTracks && spt >= f.minSectors && spt <= f.maxSectors;
}

}  // namespace

const FloppyFormat* FormatOfSize(std::uint64_t bytes) {
  for (const FloppyFormat& f : kFloppyFormats)
    if (f.TotalBytes() == bytes) return &f;
  return nullptr;
}

const FloppyFormat* NativeFormatOfDriveType(int driveType) {
  if (driveType <= 0) return nullptr;
  for (const FloppyFormat& f : kFloppyFormats)
    if (f.nativeType == driveType) return &f;
  return nullptr;
}

const DriveTypeInfo* DriveTypeInfoOf(int driveType) {
  for (const DriveTypeInfo& d : kDriveTypes)
    if (d.type == driveType) return &d;
  return nullptr;
}

bool DriveAcceptsGeometry(int driveType, std::uint32_t tracks, std::uint32_t spt) {
  switch (driveType) {
    case 1: return Fits(kDouble40, tracks, spt);
    case 2: return Fits(kDouble40, tracks, spt) || Fits(kHigh525, tracks, spt);
    case 3: return Fits(kDouble35, tracks, spt);
    case 4: return Fits(kDouble35, tracks, spt) || Fits(kHigh35, tracks, spt);
    case 6: return Fits(kDouble35, tracks, spt) || Fits(kHigh35, tracks, spt) || Fits(kExtra35, tracks, spt);
    default: return false;
  }
}

}  // namespace bios
