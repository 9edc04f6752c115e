/*
 * Gives the layer one way to report failure: a host errno or a DOS code becomes an EInOutError
 * holding the number and a text. RaiseFromErrno maps the errno first, then both raising functions
 * build the exception from the code alone, which looks up its message here.
 */
#include "platform/dos/dos_error.h"

#include <cerrno>

namespace dos {

std::string InOutErrorMessage(int code) {
  switch (code) {
    case deFileNotFound: return "File not found";
    case dePathNotFound: return "Invalid filename";
    case deTooManyOpenFiles: return "Too many open files";
    case deAccessDenied: return "File access denied";
    case deInvalidDrive: return "Invalid drive";
    case deReadBeyondEnd: return "Read beyond end of file";
    case deDiskFull: return "Disk full";
    // Codes without a text show their number: deNotReady gives "I/O error 21".
    default: return "I/O error " + std::to_string(code);
  }
}

EInOutError::EInOutError(int code) : EInOutError(code, InOutErrorMessage(code)) {}

EInOutError::EInOutError(int code, const std::string& message)
    : std::runtime_error(message), ErrorCode(code) {}

int DosErrorFromErrno(int err) {
  switch (err) {
    case 0: return 0;
    case ENOENT: return deFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL: return dePathNotFound;
    case EMFILE:
    case ENFILE: return deTooManyOpenFiles;
    // DOS answers "access denied" for an existing target, a directory that
    // is not empty or in use, and a file it may not touch.
    case EACCES:
    case EPERM:
    case EEXIST:
    case ENOTEMPTY:
    case EISDIR:
    case EBUSY:
    case ETXTBSY: return deAccessDenied;
    case EROFS: return deWriteProtected;
    case EBADF: return deInvalidHandle;
    case EXDEV: return deNotSameDevice;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return deDiskFull;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return deNotReady;
    case EIO: return deReadFault;
    // An errno not listed above still counts as a failure, never as 0.
    default: return deGeneralFailure;
  }
}

void RaiseInOutError(int code) { throw EInOutError(code); }

// Throws whatever err is, even 0, so call it only after a failure and with the errno of that
// failure.
void RaiseFromErrno(int err) { throw EInOutError(DosErrorFromErrno(err)); }

}  // namespace dos
