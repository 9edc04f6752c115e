/*
 * Turns the DOS error codes of the drive layer into errno values by a linear search of one
 * constant table, with EIO as the answer for a code it does not list.
 */
#include "platform/fuse/errno_table.h"

#include <cerrno>

#include "platform/dos/dos_error.h"

namespace hvfuse {

namespace {

struct Mapping {
  int dos;
  int err;
};

constexpr Mapping kTable[] = {
    {dos::deFileNotFound, ENOENT},       {dos::dePathNotFound, ENOENT},   {dos::deTooManyOpenFiles, EMFILE},
    {dos::deAccessDenied, EACCES},       {dos::deInvalidHandle, EBADF},   {dos::deInvalidDrive, ENODEV},
    {dos::deNotSameDevice, EXDEV},       {dos::deNoMoreFiles, ENOENT},    {dos::deWriteProtected, EROFS},
    {dos::deNotReady, ENOMEDIUM},        {dos::deSectorNotFound, EIO},    {dos::deWriteFault, EIO},
    {dos::deReadFault, EIO},             {dos::deGeneralFailure, EIO},    {dos::deSharingViolation, EBUSY},
    {dos::deFileExists, EEXIST},         {dos::deReadBeyondEnd, EIO},     {dos::deDiskFull, ENOSPC},
    {dos::deFileNotOpen, EBADF},
};

}  // namespace

int ErrnoFromDosError(int code) {
  // The first match wins, so each code needs one row; several codes may share an errno, as
  // deWriteFault and deReadFault both give EIO.
  for (const Mapping& m : kTable)
    if (m.dos == code) return m.err;
  return EIO;
}

}  // namespace hvfuse
