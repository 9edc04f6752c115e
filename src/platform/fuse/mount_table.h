#pragma once
#include <string>
#include <vector>

namespace hvfuse {

// One line of the process's mount table (/proc/self/mountinfo), its
// escaped fields (\040 for a blank and the like) decoded.
struct MountEntry {
  std::string mountPoint;    // as this process sees it
  std::string fsType;        // "fuse.holmvale", "tmpfs", ...
  std::string source;        // what mount(8) lists as the source
  std::string superOptions;  // "rw,user_id=1000,group_id=1000"
};

// Parses mountinfo text; lines that do not have the format are skipped.
std::vector<MountEntry> ParseMountInfo(const std::string& text);

// The mounts stacked at exactly dir, the lowest first, from the process's
// mount table; dir must be as MountPointPath gives it.
std::vector<MountEntry> MountsAt(const std::string& dir);

// dir as the mount table names it: absolute, its parent's links resolved.
// The last part is left as it is, since looking at a dead mount fails.
std::string MountPointPath(const std::string& dir);

// The value of a NAME=VALUE item in a comma-separated option list; empty
// when it is not there.
std::string OptionValue(const std::string& options, const std::string& name);

}  // namespace hvfuse
