#pragma once
#include <span>
#include <string>
#include <string_view>

#include "platform/fat/fat_volume.h"

namespace fat {

// Whole-file copies between a volume and the host (the `fat put` and `fat
// get` tools), each all or nothing.

// Creates or replaces `name` with `data`. A file that is replaced is
// touched only once the data is known to fit in the free space plus the
// clusters the old file holds (kDiskFull otherwise, the old file as it
// was); a new file is written whole before its entry (Volume::CreateFile),
// so one that does not fit leaves nothing.
void PutFile(Volume& volume, const Path& name, std::string_view data);

// Creates or replaces the files in the volume directory `dir`, in order,
// as PutFile does each: new ones made together (Volume::CreateFiles).
void PutFiles(Volume& volume, const Path& dir, std::span<const Volume::NewFile> files);

// Copies `name` to the host file `hostPath` whole (host::ScratchReplacement:
// an existing host file is replaced only once every byte was read and
// written): a failed copy leaves no file behind, and an existing host file
// as it was.
// Host failures raise kWriteFault (or kAccessDenied when the scratch file
// cannot be made).
void GetFile(Volume& volume, const Path& name, const std::string& hostPath);

}  // namespace fat
