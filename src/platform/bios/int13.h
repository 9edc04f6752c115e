#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "platform/bios/floppy_unit.h"

namespace bios {

// The machine's floppy units: 0 is A:, 1 is B:.
inline constexpr int kUnitCount = 2;
// Unit n (0 or 1); any other number is a programming error (std::out_of_range).
FloppyUnit& Unit(int n);

// The diskette parameter table that interrupt vector 1Eh points at (11
// bytes, IBM PC/AT layout). The units take the sector size code, sectors per
// track, format gap length and format filler byte of a track format from it.
struct DisketteParameterTable {
  std::array<std::uint8_t, 11> bytes;
  std::uint8_t& SizeCode() { return bytes[3]; }
  std::uint8_t& SectorsPerTrack() { return bytes[4]; }
  std::uint8_t& FormatGapLength() { return bytes[7]; }
  std::uint8_t& FillerByte() { return bytes[8]; }
};
// The power-on table of an AT BIOS for 1.44 MB drives:
// step rate and head unload DF, head load 02, motor-off 25, 512-byte sectors, 18 sectors, gap 1B, data
// length FF, format gap 6C, filler F6, head settle 0F, motor start 08.
inline constexpr std::array<std::uint8_t, 11> kDefaultParameterTable{0xDF, 0x02, 0x25, 0x02, 0x12, 0x1B,
                                                                      0xFF, 0x6C, 0xF6, 0x0F, 0x08};

// The table as vector 1Eh reaches it; nullptr while a test has made it
// unreachable (SetParameterTableReachable(false)).
DisketteParameterTable* ParameterTableVector();
void SetParameterTableReachable(bool reachable);

// The int 13h functions the stand-in serves (IBM PC/AT BIOS numbers, in AH).
enum Function : std::uint8_t {
  kReset = 0x00,
  kReadSectors = 0x02,
  kWriteSectors = 0x03,
  kVerifySectors = 0x04,
  kFormatTrack = 0x05,
  kDriveParameters = 0x08,
  kDiskType = 0x15,
  kSetDasdType = 0x17,
  kSetMediaType = 0x18,
};

// The registers of one int 13h call. `buffer` stands for ES:BX: it must hold
// count × 512 bytes for reads and writes and 4 bytes per sector for a track
// format (else status 09h).
struct Registers {
  std::uint8_t al = 0;
  std::uint8_t ah = 0;
  std::uint16_t bx = 0;
  std::uint16_t cx = 0;
  std::uint16_t dx = 0;
  std::span<std::uint8_t> buffer;
  bool carry = false;

  std::uint8_t bl() const { return std::uint8_t(bx & 0xFF); }
  std::uint8_t ch() const { return std::uint8_t(cx >> 8); }
  std::uint8_t cl() const { return std::uint8_t(cx & 0xFF); }
  std::uint8_t dh() const { return std::uint8_t(dx >> 8); }
  std::uint8_t dl() const { return std::uint8_t(dx & 0xFF); }
};

// One BIOS disk service call for the floppy units: 00h reset, 02h read,
// 03h write, 04h verify, 05h format track, 08h drive parameters, 15h disk
// type, 17h set DASD type, 18h set media type for format. DL is the unit,
// CH the cylinder, CL the sector (bits 6-7: cylinder bits 8-9), DH the
// head, AL the sector count. On return AH is the status, carry is set when
// it is not 0, and AL is the number of sectors transferred (02h-04h).
// Other functions and drive numbers answer 01h (bad command).
void Int13(Registers& r);

// Called after every int 13h call a unit served, with the unit and the
// call as its log records it (a test build stops a program at a chosen
// call this way). Empty: none.
using CallObserver = std::function<void(int unit, const CallRecord& call)>;
void SetCallObserver(CallObserver observer);

// Power-on state for tests: both units without a drive or disk (nor a
// replacement), faults, call logs and the observer cleared, lock waits at
// their default, the parameter table at its defaults and reachable.
void ResetMachine();

}  // namespace bios
