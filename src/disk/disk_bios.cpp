#include "disk/disk_bios.h"

#include "platform/bios/bios_status.h"
#include "platform/bios/floppy_formats.h"
#include "platform/bios/int13.h"
#include "platform/dos/dos_system.h"

std::uint8_t DiskRetries = 3;

namespace {

constexpr std::uint16_t kCarry = 1;

TDiskRegisters Load(std::uint8_t function, std::uint8_t drive, std::uint8_t track, std::uint8_t head,
                    std::uint8_t sector, std::uint8_t count, std::span<std::uint8_t> buffer) {
  TDiskRegisters r;
  r.AH = function;
  r.AL = count;
  r.CX = std::uint16_t(track << 8 | sector);
  r.DX = std::uint16_t(head << 8 | drive);
  r.Buffer = buffer;
  return r;
}

std::uint8_t Call(TDiskRegisters r) {
  BiosDisk(r);
  return r.AH;
}

}  // namespace

void BiosDisk(TDiskRegisters& regs) {
  const bool transfers = regs.AH == bios::kReadSectors || regs.AH == bios::kWriteSectors || regs.AH == bios::kFormatTrack;
  if (transfers && regs.Buffer.empty()) {
    // The status must say "failed" too: callers that look only at AH would
    // take a 0 there for success.
    regs.Flags = kCarry;
    regs.AH = bios::kBadCommand;
    regs.AL = 0;
    return;
  }
  bios::Registers r;
  r.ah = regs.AH;
  r.al = regs.AL;
  r.bx = regs.BX;
  r.cx = regs.CX;
  r.dx = regs.DX;
  r.buffer = regs.Buffer;
  bios::Int13(r);
  regs.Flags = r.carry ? kCarry : 0;
  regs.AH = r.ah;
  regs.AL = r.al;
  regs.BX = r.bx;
}

std::uint8_t BiosDiskRetry(std::uint8_t function, std::uint8_t drive, std::uint8_t track, std::uint8_t head,
                           std::uint8_t sector, std::uint8_t count, std::span<std::uint8_t> buffer) {
  std::uint8_t status = 0;
  for (int attempt = 0; attempt < DiskRetries; ++attempt) {
    if (attempt > 0) BiosResetDisk(drive);
    status = Call(Load(function, drive, track, head, sector, count, buffer));
    if (status == 0) break;
  }
  return status;
}

std::uint8_t BiosDriveType(std::uint8_t drive) {
  TDiskRegisters r = Load(bios::kDriveParameters, drive, 0, 0, 0, 0, {});
  BiosDisk(r);
  return r.AH == 0 ? std::uint8_t(r.BX & 0xFF) : 0;
}

std::uint8_t BiosResetDisk(std::uint8_t drive) { return Call(Load(bios::kReset, drive, 0, 0, 0, 0, {})); }

std::uint8_t BiosChangeLineType(std::uint8_t drive, std::uint8_t& type) {
  TDiskRegisters r = Load(bios::kDiskType, drive, 0, 0, 0, 0, {});
  BiosDisk(r);
  if (r.Flags & kCarry) {
    type = 0;
    return r.AH;
  }
  type = r.AH;
  return 0;
}

std::uint8_t BiosSetDasdType(std::uint8_t drive, std::uint8_t dasdType) {
  return BiosDiskRetry(bios::kSetDasdType, drive, 0, 0, 0, dasdType, {});
}

std::uint8_t BiosSetMediaType(std::uint8_t drive, std::uint8_t lastTrack, std::uint8_t sectorsPerTrack) {
  return Call(Load(bios::kSetMediaType, drive, lastTrack, 0, sectorsPerTrack, 0, {}));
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
    return std::int64_t(s.sectorsPerCluster) * s.bytesPerSector * std::int64_t(s.totalClusters);
  } catch (const dos::EInOutError&) {
    return -1;
  }
}
