#pragma once
// The FUSE high-level operations of DriveServer (its private data is the
// server): each request turned into calls of the drive layer.
#define FUSE_USE_VERSION 31
#include <fuse.h>
#include <fuse_lowlevel.h>

namespace hvfuse {

const fuse_operations& DriveOperations();

}  // namespace hvfuse
