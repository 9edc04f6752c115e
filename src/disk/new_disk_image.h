#pragma once
// A new, empty hard-disk image: what Disk > New Disk Image... and
// `hvtool mkimage` make.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

struct NewDiskImageRequest {
  std::string path;                     // must not exist yet
  std::uint64_t bytes = 0;              // the whole image, in whole 512-byte sectors
  int fatBits = 32;                     // 16 or 32
  std::string label;                    // blank: none
  std::optional<std::uint32_t> serial;  // default: a fresh one
  std::time_t stamp = 0;                // the label entry's time; 0: now
};

// Makes the image: an MBR with one active primary partition from 1 MiB to
// the end (type 0Eh for FAT16, 0Ch for FAT32, media::MakeHardDiskImage),
// formatted with fat::FormatVolume. The file is sparse, so a large image
// is made at once. Returns what went wrong as a sentence for the user
// (an existing file, a size outside what the FAT type allows, naming the
// range, a label FAT cannot hold, a failed write); empty on success. A
// failure leaves no file behind.
std::string MakeNewDiskImage(const NewDiskImageRequest& request);

// The bytes of a size typed as digits with an optional K, M, G or T suffix
// (binary units; "512M", "2G", "1048576"); nothing for any other text or
// a size that overflows.
std::optional<std::uint64_t> ParseImageSize(const std::string& text);
