#pragma once
// The bridge from the disk utilities to the BIOS disk service (int 13h),
// the diskette parameter table and the two DOS drive queries they use.
#include <cstdint>
#include <span>

#include "platform/bios/int13.h"

// The registers of one BIOS disk call are the BIOS layer's (bios::Registers):
// `buffer` stands for the buffer's segment, the data of a read or write or
// the address fields of a track format.

// The registers for a call: AH = function, AL = count, CH = track, CL =
// sector, DH = head, DL = drive.
bios::Registers BiosDiskRegisters(std::uint8_t function, std::uint8_t drive, std::uint8_t track, std::uint8_t head,
                                  std::uint8_t sector, std::uint8_t count, std::span<std::uint8_t> buffer);

// Attempts BiosDiskRetry makes (initially 3). Process-wide; the formatter
// lowers it to 1 while it verifies sectors singly.
extern std::uint8_t DiskRetries;

// One BIOS disk call: on return carry is set on failure, AH is the status,
// AL the count, BX the drive type of function 08h. A data transfer (02h,
// 03h, 05h) without a buffer fails at once with carry and status 01h.
void BiosDisk(bios::Registers& regs);

// Loads AH = function, AL = count, CH = track, CL = sector, DH = head,
// DL = drive and calls the BIOS, resetting the drive and trying again after
// a failure until DiskRetries attempts are made. Returns the status of the
// last attempt (0 = success).
std::uint8_t BiosDiskRetry(std::uint8_t function, std::uint8_t drive, std::uint8_t track, std::uint8_t head,
                           std::uint8_t sector, std::uint8_t count, std::span<std::uint8_t> buffer);

// The BIOS drive type of the drive (function 08h, BL); 0 when the BIOS
// reports an error or there is no drive.
std::uint8_t BiosDriveType(std::uint8_t drive);
// Function 00h; the status.
std::uint8_t BiosResetDisk(std::uint8_t drive);
// Function 15h: on failure the status, with type 0; else 0 and the type
// (1 no change line, 2 change line).
std::uint8_t BiosChangeLineType(std::uint8_t drive, std::uint8_t& type);
// Function 17h with AL = the DASD type, retried like BiosDiskRetry.
std::uint8_t BiosSetDasdType(std::uint8_t drive, std::uint8_t dasdType);
// Function 18h with CH = the last track, CL = sectors per track; the status.
std::uint8_t BiosSetMediaType(std::uint8_t drive, std::uint8_t lastTrack, std::uint8_t sectorsPerTrack);
// Function 04h through BiosDiskRetry.
std::uint8_t BiosVerify(std::uint8_t drive, std::uint8_t track, std::uint8_t head, std::uint8_t sector,
                        std::uint8_t count);
// Function 03h through BiosDiskRetry.
std::uint8_t BiosWrite(std::uint8_t drive, std::uint8_t track, std::uint8_t head, std::uint8_t sector,
                       std::uint8_t count, std::span<std::uint8_t> buffer);

// Sets the diskette parameter table for formatting type 1 to 4: the format
// gap length (byte 7: 50h, 54h, 6Ch, 6Ch) and sectors per track (byte 4).
// False when the table cannot be reached or the type is not 1 to 4. The
// table is not restored afterwards.
bool SetParameterTable(std::uint8_t formatType);

// The media descriptor DOS keeps for the drive (int 21h 1Ch on drive + 1).
// Raises EInOutError when DOS cannot read the disk.
std::uint8_t DosMediaDescriptor(std::uint8_t drive);
// The disk's size as DOS reports it (int 21h 36h: sectors per cluster ×
// bytes per sector × total clusters); -1 for a drive DOS does not know.
std::int64_t DosDiskSize(std::uint8_t drive);
