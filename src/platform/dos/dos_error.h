#pragma once
#include <stdexcept>
#include <string>

namespace dos {

// DOS error codes the layer raises (int 21h error numbers, plus the run
// time's own input/output errors from 100 on).
enum DosErrorCode : int {
  deFileNotFound = 2,
  dePathNotFound = 3,
  deTooManyOpenFiles = 4,
  deAccessDenied = 5,
  deInvalidHandle = 6,
  deInvalidDrive = 15,
  deNotSameDevice = 17,
  deNoMoreFiles = 18,
  deWriteProtected = 19,
  deNotReady = 21,
  deSectorNotFound = 27,
  deWriteFault = 29,
  deReadFault = 30,
  deGeneralFailure = 31,
  deSharingViolation = 32,
  deFileExists = 80,
  deReadBeyondEnd = 100,
  deDiskFull = 101,
  deFileNotOpen = 103,
};

// The run time's input/output error: carries the DOS error code, and its
// message is the run time's text for that code ("File not found", ...,
// "I/O error %d" for codes without a text of their own).
class EInOutError : public std::runtime_error {
 public:
  explicit EInOutError(int code);
  EInOutError(int code, const std::string& message);
  int ErrorCode;
};

// The run time's message text for a DOS error code.
std::string InOutErrorMessage(int code);

// The DOS error code for a host errno value; the one table of that mapping.
int DosErrorFromErrno(int err);

[[noreturn]] void RaiseInOutError(int code);
[[noreturn]] void RaiseFromErrno(int err);

}  // namespace dos
