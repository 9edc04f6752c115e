#pragma once
#include <string>

namespace hvfuse {

// A mount point whose server is gone (a crash left the mount behind:
// every access fails with ENOTCONN) is unmounted lazily with fusermount3,
// so the directory can be served again. True when the directory can be
// used now (no stale mount was there, or it was cleared).
bool ClearStaleMount(const std::string& dir);

// Lazily unmounts whatever is mounted on dir (fusermount3 -u -z); true
// when fusermount3 ran and succeeded.
bool LazyUnmount(const std::string& dir);

}  // namespace hvfuse
