#pragma once
#include <cstdint>

namespace bios {

// Diskette status codes as int 13h returns them in AH (IBM PC/AT BIOS
// technical reference). 0 is success; every other value sets the carry flag.
enum BiosStatus : std::uint8_t {
  kOk = 0x00,
  kBadCommand = 0x01,         // invalid function, parameter or drive
  kAddressMarkNotFound = 0x02,  // media the drive cannot read (wrong density)
  kWriteProtected = 0x03,
  kSectorNotFound = 0x04,     // no such track, head or sector on the media
  kDmaBoundary = 0x09,        // buffer too small for the transfer
  kMediaTypeNotFound = 0x0C,  // int 13h 18h: drive cannot handle that format
  kCrcError = 0x10,           // unreadable data
  kControllerFailure = 0x20,
  kSeekFailed = 0x40,
  kTimeout = 0x80,            // no disk in the drive (drive not ready)
};

}  // namespace bios
