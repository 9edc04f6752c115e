#pragma once
#include <memory>
#include <string>

#include "platform/dos/file_system.h"

namespace dos {

// The file system of a CD-ROM drive whose disc is an ISO 9660 image file:
// read-only, names from Rock Ridge, Joliet or ISO 9660 (in that order of
// preference). Every change is refused with deAccessDenied, as the CD-ROM
// extensions refuse it. A new image file at the same path (another disc)
// is seen at the next call; no file at all is a drive without a disc.
std::unique_ptr<FileSystem> MakeCdromImageFileSystem(char letter, const std::string& imagePath);

}  // namespace dos
