#pragma once
#include <stdexcept>
#include <string>

namespace iso {

// Errors of the ISO 9660 reader. The codes are the DOS error numbers DOS
// gives for the same failures, so the drive above passes them on as they
// are; the text says what is wrong in the image, naming the entry (a path
// inside the volume, "\DIR\NAME") where there is one.
enum Errc : int {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kAccessDenied = 5,     // an entry nothing can read (a device, a link that leads nowhere)
  kNotReady = 21,        // no image file, or it cannot be opened
  kReadFault = 30,       // the image file could not be read
  kGeneralFailure = 31,  // no ISO 9660 volume, or damaged structures
};

class Error : public std::runtime_error {
 public:
  Error(int code, const std::string& text) : std::runtime_error(text), code(code) {}
  int code;
};

[[noreturn]] inline void Fail(int code, const std::string& text) { throw Error(code, text); }

}  // namespace iso
