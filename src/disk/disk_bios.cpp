/*
 * Turns typed arguments into one register set per BIOS request, sends it through BiosDisk and
 * hands back the AH status, where 0 means success. Verify, write and DASD-type requests run inside
 * the retry loop, whose attempt count is the shared DiskRetries; the other requests are made once.
 * The two queries at the end ask DOS instead, which counts drives from 1 (0 is its current drive),
 * so they pass drive + 1.
 */
#include "disk/disk_bios.h"

#include "platform/bios/bios_status.h"
#include "platform/bios/floppy_formats.h"
#include "platform/bios/int13.h"
#include "platform/dos/dos_system.h"

std::uint8_t DiskRetries = 3;

namespace {

std::uint8_t Call(bios::Registers r) {
  BiosDisk(r);
  return r.ah;
}

}  // namespace

bios::Registers BiosDiskRegisters(std::uint8_t function, std::uint8_t drive, std::uint8_t track, std::uint8_t head,
                                  std::uint8_t sector, std::uint8_t count, std::span<std::uint8_t> buffer) {
  bios::Registers r;
  r.ah = function;
  r.al = count;
  // Track 5, sector 1 gives 0501h. The track has only the eight bits of CH, so 255 is the highest
  // that fits.
  r.cx = std::uint16_t(track << 8 | sector);
  r.dx = std::uint16_t(head << 8 | drive);
  r.buffer = buffer;
  return r;
}

void BiosDisk(bios::Registers& regs) {
  const bool transfers = regs.ah == bios::kReadSectors || regs.ah == bios::kWriteSectors || regs.ah == bios::kFormatTrack;
  if (transfers && regs.buffer.empty()) {
    // The status must say "failed" too: callers that look only at AH would
    // take a 0 there for success.
    regs.carry = true;
    regs.ah = bios::kBadCommand;
    regs.al = 0;
    return;
  }
  bios::Int13(regs);
}

std::uint8_t BiosDiskRetry(std::uint8_t function, std::uint8_t drive, std::uint8_t track, std::uint8_t head,
                           std::uint8_t sector, std::uint8_t count, std::span<std::uint8_t> buffer) {
  std::uint8_t status = 0;
  // DiskRetries must be at least 1: with 0 no call is made and the initial status 0 reads as
  // success.
  for (int attempt = 0; attempt < DiskRetries; ++attempt) {
    // The reset comes only between attempts, and its own status is dropped; a failure on the last
    // attempt leaves the drive without one.
    if (attempt > 0) BiosResetDisk(drive);
    status = Call(BiosDiskRegisters(function, drive, track, head, sector, count, buffer));
    if (status == 0) break;
  }
  return status;
}

std::uint8_t BiosDriveType(std::uint8_t drive) {
  bios::Registers r = BiosDiskRegisters(bios::kDriveParameters, drive, 0, 0, 0, 0, {});
  BiosDisk(r);
  return r.ah == 0 ? r.bl() : 0;
}

std::uint8_t BiosResetDisk(std::uint8_t drive) { return Call(BiosDiskRegisters(bios::kReset, drive, 0, 0, 0, 0, {})); }

std::uint8_t BiosChangeLineType(std::uint8_t drive, std::uint8_t& type) {
  bios::Registers r = BiosDiskRegisters(bios::kDiskType, drive, 0, 0, 0, 0, {});
  BiosDisk(r);
  // Function 15h puts the type itself in AH on success, so a nonzero AH is no error here and carry
  // alone decides.
  if (r.carry) {
    type = 0;
    return r.ah;
  }
  type = r.ah;
  return 0;
}

std::uint8_t BiosSetDasdType(std::uint8_t drive, std::uint8_t dasdType) {
  return BiosDiskRetry(bios::kSetDasdType, drive, 0, 0, 0, dasdType, {});
}

std::uint8_t BiosSetMediaType(std::uint8_t drive, std::uint8_t lastTrack, std::uint8_t sectorsPerTrack) {
  // For 80 tracks of 18 sectors the arguments are 79 and 18, giving CX = 4F12h.
  return Call(BiosDiskRegisters(bios::kSetMediaType, drive, lastTrack, 0, sectorsPerTrack, 0, {}));
}

std::uint8_t BiosVerify(std::uint8_t drive, std::uint8_t track, std::uint8_t head, std::uint8_t sector,
                        std::uint8_t count) {
  std::uint8_t unused[2] = {0, 0};
  return BiosDiskRetry(bios::kVerifySectors, drive, track, head, sector, count, unused);
}

std::uint8_t BiosWrite(std::uint8_t drive, std::uint8_t track, std::uint8_t head, std::uint8_t sector,
                       std::uint8_t count, std::span<std::uint8_t> buffer) {
  return BiosDiskRetry(bios::kWriteSectors, drive, track, head, sector, count, buffer);
}

bool SetParameterTable(std::uint8_t formatType) {
  // Format gap lengths for the four formats the formatter writes (the IBM
  // values for 360 KB, 1.2 MB, and both 3.5-inch formats).
  std::uint8_t gap = 0;
  switch (formatType) {
    case 1: gap = 0x50; break;
    case 2: gap = 0x54; break;
    case 3:
    case 4: gap = 0x6C; break;
    default: return false;
  }
  // The type is checked first, so an unsupported one leaves the table as it was.
  bios::DisketteParameterTable* table = bios::ParameterTableVector();
  if (!table) return false;
  table->FormatGapLength() = gap;
  table->SectorsPerTrack() = std::uint8_t(bios::NativeFormatOfDriveType(formatType)->sectorsPerTrack);
  return true;
}

std::uint8_t DosMediaDescriptor(std::uint8_t drive) { return dos::System().MediaByte(drive + 1); }

std::int64_t DosDiskSize(std::uint8_t drive) {
  try {
    const dos::SpaceInfo s = dos::System().DiskSpace(drive + 1);
    // Widening the first factor keeps the product in 64 bits. A 1.44 MB disk gives 1 × 512 × 2847
    // = 1457664, inside DetectDisk's window from 750000 to 1700000.
    return std::int64_t(s.sectorsPerCluster) * s.bytesPerSector * std::int64_t(s.totalClusters);
  } catch (const dos::EInOutError&) {
    // A negative size lies below all of DetectDisk's windows, so no class matches.
    return -1;
  }
}
