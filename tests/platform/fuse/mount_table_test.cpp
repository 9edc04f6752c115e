// Reading the mount table: escaped paths decoded, optional fields skipped,
// malformed lines left out; option values found by name.
#include <gtest/gtest.h>

#include "platform/fuse/mount_table.h"

namespace {

// In mountinfo a lone "-" ends the optional fields, so the first line has one of them to skip and
// the second has two. The tmpfs line stops right after its type, without source or options, and is
// dropped like the garbage.
TEST(MountTable, ReadsEachLineOfTheKernelsFormat) {
  const std::string text =
      "22 1 0:21 / /proc rw,nosuid shared:12 - proc proc rw\n"
      "95 29 0:52 / /tmp/with\\040blank\\134x rw,nosuid,nodev master:1 shared:7 - fuse.holmvale "
      "holmvale:/tmp/a\\040b.img rw,user_id=1000,group_id=1000\n"
      "garbage line\n"
      "96 29 0:53 / /mnt rw - tmpfs\n";
  const std::vector<hvfuse::MountEntry> mounts = hvfuse::ParseMountInfo(text);
  ASSERT_EQ(mounts.size(), 2u);
  EXPECT_EQ(mounts[0].mountPoint, "/proc");
  EXPECT_EQ(mounts[0].fsType, "proc");
  EXPECT_EQ(mounts[1].mountPoint, "/tmp/with blank\\x");
  EXPECT_EQ(mounts[1].fsType, "fuse.holmvale");
  EXPECT_EQ(mounts[1].source, "holmvale:/tmp/a b.img");
  EXPECT_EQ(hvfuse::OptionValue(mounts[1].superOptions, "user_id"), "1000");
  // "id" is the tail of both user_id and group_id; a name counts only when it matches whole.
  EXPECT_EQ(hvfuse::OptionValue(mounts[1].superOptions, "id"), "");
}

TEST(MountTable, NamesAMountPointAsTheTableDoes) {
  // The "..", and the slash at the end, go.
  EXPECT_EQ(hvfuse::MountPointPath("/tmp/../tmp/some dir/"), "/tmp/some dir");
  EXPECT_EQ(hvfuse::MountPointPath("/"), "/");
  EXPECT_EQ(hvfuse::MountPointPath("/proc"), "/proc");
}

}  // namespace
