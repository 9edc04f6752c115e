#pragma once
#include <string>

namespace hvfuse {

// The FUSE subtype every Holmvale server mounts with: the mount table
// lists its mounts as "fuse.holmvale".
inline constexpr char kMountSubtype[] = "holmvale";

// Makes dir free to mount on, from the mount table rather than from what
// a look at the directory says (the kernel answers that from its cache
// for a while after a server died). A Holmvale mount of this user at
// exactly dir whose server is gone (the kernel says ENOTCONN when asked
// through it) is unmounted lazily, each of them when a crash left several
// stacked there. True when nothing is mounted at dir now. False, with the
// reason in why when given, when dir holds a mount that must stay: a live
// server's, a server's that does not answer, another file system's, or a
// dead one that fusermount3 could not take down. Nothing is ever mounted
// on top of a mount, so a caller mounts only when this is true.
bool ClearStaleMount(const std::string& dir, std::string* why = nullptr);

// Lazily unmounts whatever is mounted on dir (fusermount3 -u -z); true
// when fusermount3 ran and succeeded.
bool LazyUnmount(const std::string& dir);

}  // namespace hvfuse
