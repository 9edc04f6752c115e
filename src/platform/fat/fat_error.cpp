#include "platform/fat/fat_error.h"

#include <string>

#include "platform/bios/bios_status.h"

namespace fat {

Error::Error(int c) : std::runtime_error("FAT volume error " + std::to_string(c)), code(c) {}

void Fail(int code) { throw Error(code); }

int ErrorOfBiosStatus(std::uint8_t status, bool writing) {
  switch (status) {
    case bios::kTimeout: return kNotReady;
    case bios::kWriteProtected: return kWriteProtected;
    case bios::kSectorNotFound: return kSectorNotFound;
    // Media the drive cannot read: DOS's "General failure".
    case bios::kAddressMarkNotFound: return kGeneralFailure;
    default: return writing ? kWriteFault : kReadFault;
  }
}

}  // namespace fat
