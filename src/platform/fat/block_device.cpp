/*
 * Copies whole sectors to and from a byte vector, refusing transfers that reach past the last full
 * one.
 */
#include "platform/fat/block_device.h"

#include <cstring>

#include "platform/bios/bios_status.h"
#include "platform/bios/floppy_formats.h"

namespace fat {

std::uint8_t MemoryDevice::Read(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) {
  // Summed in 64 bits: in 32, lba FFFFFFFFh with count 1 would wrap to 0 and pass.
  if (std::uint64_t(lba) + count > SectorCount()) return bios::kSectorNotFound;
  std::memcpy(out, bytes_.data() + std::size_t(lba) * bios::kSectorSize, std::size_t(count) * bios::kSectorSize);
  return bios::kOk;
}

std::uint8_t MemoryDevice::Write(std::uint32_t lba, std::uint32_t count, const std::uint8_t* in) {
  if (writeProtected_) return bios::kWriteProtected;
  if (std::uint64_t(lba) + count > SectorCount()) return bios::kSectorNotFound;
  std::memcpy(bytes_.data() + std::size_t(lba) * bios::kSectorSize, in, std::size_t(count) * bios::kSectorSize);
  // Poll reports this count; refused writes return before it.
  ++changes_;
  return bios::kOk;
}

}  // namespace fat
