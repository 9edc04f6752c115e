#pragma once

namespace hvfuse {

// The errno a FUSE request answers for a DOS error code the drive layer
// raised; the one table of that mapping (EIO for codes without a better one).
int ErrnoFromDosError(int code);

}  // namespace hvfuse
