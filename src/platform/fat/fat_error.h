#pragma once
#include <cstdint>
#include <stdexcept>

namespace fat {

// Errors of the FAT volume. The codes are the DOS error numbers that DOS
// itself gives for the same failures, so the DOS layer passes them on as
// they are.
enum Errc : int {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kAccessDenied = 5,       // existing target, full root directory, read-only file, not empty
  kWriteProtected = 19,
  kNotReady = 21,          // no disk in the drive
  kSectorNotFound = 27,
  kWriteFault = 29,
  kReadFault = 30,
  kGeneralFailure = 31,    // not a FAT disk, or damaged structures (bad BPB, broken chains)
  kFileNotOpen = 103,
  kDiskFull = 101,
};

class Error : public std::runtime_error {
 public:
  explicit Error(int code);
  int code;
};

[[noreturn]] void Fail(int code);

// The DOS error for a failed BIOS transfer (a BIOS status byte).
int ErrorOfBiosStatus(std::uint8_t status, bool writing);

}  // namespace fat
