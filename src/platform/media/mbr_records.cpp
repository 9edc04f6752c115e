/*
 * Picks the signature and single partition entries out of a raw sector by fixed offsets, checking
 * no bounds.
 */
#include "platform/media/mbr_records.h"

namespace media {

namespace {

// Bytes 00 08 00 00 give 2048 on any host, aligned or not.
std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

}  // namespace

bool HasMbrSignature(std::span<const std::uint8_t> sector) {
  return sector[kMbrSignatureOffset] == 0x55 && sector[kMbrSignatureOffset + 1] == 0xAA;
}

MbrEntry MbrEntryAt(std::span<const std::uint8_t> sector, int slot) {
  const std::uint8_t* e = sector.data() + kMbrTableOffset + std::size_t(slot) * kMbrEntryBytes;
  return {e[0], e[4], Le32(e + 8), Le32(e + 12)};
}

}  // namespace media
