#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace media {

// The IBM PC partition table as it lies in an MBR and in each EBR of an
// extended partition's chain: four 16-byte entries from byte 446, the
// signature 0x55 0xAA at byte 510. Entries hold LBA fields little-endian
// (the CHS fields are not used). In an EBR, a data entry's first sector is
// relative to that EBR, a link's to the start of the extended partition.
inline constexpr std::size_t kMbrTableOffset = 446;
inline constexpr std::size_t kMbrEntryBytes = 16;
inline constexpr std::size_t kMbrSignatureOffset = 510;
inline constexpr int kMbrSlots = 4;

struct MbrEntry {
  std::uint8_t boot = 0;       // byte 0: 0x80 active, 0 otherwise
  std::uint8_t type = 0;       // byte 4
  std::uint32_t firstLba = 0;  // bytes 8..11
  std::uint32_t sectors = 0;   // bytes 12..15
};

// `sector` holds at least 512 bytes.
bool HasMbrSignature(std::span<const std::uint8_t> sector);
// Entry `slot` (0..3) of the table in `sector` (at least 512 bytes).
MbrEntry MbrEntryAt(std::span<const std::uint8_t> sector, int slot);

}  // namespace media
