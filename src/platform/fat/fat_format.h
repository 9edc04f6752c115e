#pragma once
#include <cstdint>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/fat/block_device.h"
#include "platform/fat/boot_sector.h"

namespace fat {

// Why a volume could not be made; what() is a sentence for the user.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How a new hard-disk volume is made.
struct FormatOptions {
  int fatBits = 32;                     // 16 or 32
  std::string label;                    // blank: no label ("NO NAME" in the boot sector)
  std::uint32_t hiddenSectors = 0;      // where the volume starts on its disk (a partition's start)
  std::optional<std::uint32_t> serial;  // the volume serial number; default: a fresh one
  std::time_t stamp = 0;                // the label entry's time; 0: now
  // The device reads as zeros already (a new sparse image): only the
  // sectors that hold something are written, so the image stays sparse.
  bool deviceZeroed = false;
};

// The layout a FAT16 or FAT32 volume of `sectors` 512-byte sectors gets:
// two FATs, media F8h, the cluster size Microsoft's format gives for the
// size (fatgen103's tables, which mkfs.fat follows for FAT32), made smaller
// or larger where the cluster count would otherwise leave the FAT type's
// range; FAT16 takes 64 KiB clusters above 2 GiB as Windows NT does.
// FAT16: 1 reserved sector and 512 root entries; FAT32: at least 32
// reserved sectors (FSInfo at 1, backup boot sector at 6), more where they
// bring the data area to a cluster boundary, and the root directory at
// cluster 2. Throws FormatError when no cluster size gives a volume of
// that type (the message names the sizes the type allows).
VolumeLayout PlanVolume(std::uint32_t sectors, int fatBits);

// Writes a fresh, empty FAT16 or FAT32 file system over the whole device
// (its SectorCount()): boot sector with BPB and DOS 4 extension (serial,
// label, type), for FAT32 the FSInfo sector (free count and next-free hint
// true) and the backup copies of both at 6 and 7, the FATs, the empty root
// directory and, for a label that is not blank, its label entry. The boot
// sector is written last, so a format that fails half way leaves no volume
// that looks whole. The device is held exclusively throughout. Throws
// FormatError for a size PlanVolume refuses, a label that LabelProblem
// refuses (before anything is written), a write-protected device, one
// another program holds, and a failed write.
VolumeLayout FormatVolume(BlockDevice& device, const FormatOptions& options);

}  // namespace fat
