// Block devices as disks: only a path that names one is opened, held
// exclusively; a mounted or held device is refused, a read-only one is
// write-protected. Loop devices stand in for card readers where the test
// may attach them (root, /dev/loop-control); each is detached by a guard.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>

#include "platform/bios/bios_status.h"
#include "platform/media/block_device_check.h"
#include "platform/media/disk_image.h"
#include "platform/media/media_error.h"
#include "platform/media/loop_device.h"
#include "platform/media/media_fixture.h"
#include "platform/media/partition_window.h"
#include "support/ends_without_blocking.h"

namespace {

using hvtest::kMiB;
using hvtest::LoopDevice;
using hvtest::Mount;
using hvtest::NoLoopDevices;

// Checks which paths media::DiskImage opens as disks and which it refuses. The mount lookup is
// tested on a written mount table, so it needs no device; the refusal of other kinds of path needs
// only a temporary directory. The LoopDeviceTest cases attach an image file as a real device, then
// open it, hold it or mount it, and hvtest::Refusal gives the message of a failed open, or an
// empty string when the open succeeds. SameForTest is deliberately one-way: a mounted 8:1 matches
// a question about 8:0, but a mounted 8:0 does not match one about 8:1.
bool SameForTest(dev_t mounted, dev_t device) {
  // 8:1 plays a partition of 8:0.
  return mounted == device || (mounted == makedev(8, 1) && device == makedev(8, 0));
}

TEST(BlockDeviceTest, MountTableNamesTheDeviceOrItsPartitions) {
  // In each line the third field is the device as major:minor and the fifth is the mount point.
  // The kernel writes a blank in a path as octal \040, so the expected "/media/my card" also shows
  // that the escape is decoded.
  const std::string mountinfo =
      "22 1 0:21 / /proc rw,nosuid shared:12 - proc proc rw\n"
      "36 22 7:3 / /mnt/stick rw,relatime shared:1 - vfat /dev/loop3 rw\n"
      "37 22 8:1 / /media/my\\040card rw master:2 - ext4 /dev/sda1 rw\n";
  EXPECT_EQ(media::MountPointOf(mountinfo, makedev(7, 3), SameForTest), "/mnt/stick");
  // No line has 8:0 itself. The match comes from the callback, which is given 8:1 from the table,
  // so a mounted partition counts against its whole disk.
  EXPECT_EQ(media::MountPointOf(mountinfo, makedev(8, 0), SameForTest), "/media/my card");
  EXPECT_EQ(media::MountPointOf(mountinfo, makedev(8, 1), SameForTest), "/media/my card");
  EXPECT_EQ(media::MountPointOf(mountinfo, makedev(7, 4), SameForTest), "");
}

TEST(BlockDeviceTest, PathsThatAreNoDiskAreRefused) {
  hvtest::TempDir dir;
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    const char* says;
  };
  const Case cases[] = {
      {"/dev/null", "is neither a disk image file nor a block device"},
      {dir.Path(), "is neither a disk image file nor a block device"},
      {fifo, "is neither a disk image file nor a block device"},
      {dir / "missing.img", "cannot be opened: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string said;
    // Opening a FIFO for reading normally waits until a writer appears, so the attempt runs under
    // a guard that notices blocking. The lambda fills said by reference, and the ASSERT ends the
    // test before said is read if the call did not finish.
    ASSERT_TRUE(hvtest::EndsWithoutBlocking([&] { said = hvtest::Refusal(c.path); }, fifo));
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
  }
}

class LoopDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so the bodies below can assume that loop
    // devices may be attached.
    if (const std::string why = NoLoopDevices(); !why.empty()) GTEST_SKIP() << why;
  }
  // The fixture outlives the locals of a test body, so a LoopDevice is destroyed before the
  // directory holding its image.
  hvtest::TempDir dir_;
};

TEST_F(LoopDeviceTest, DeviceReadsAsItsImageAndIsHeldWhileOpen) {
  const std::string image = dir_ / "disk.img";
  hvtest::MakeMixedMbr(image);
  LoopDevice loop(image);
  ASSERT_FALSE(loop.Path().empty()) << loop.Why();
  // Opened from the plain file as the reference for the device's layout. It stays open past the
  // inner block, where its layout locates the sector that was written.
  const auto file = media::DiskImage::Open(image);
  {
    // The inner block sets the lifetime: disk and window must both be gone before the image file
    // is checked for the written sector.
    const auto disk = media::DiskImage::Open(loop.Path());
    EXPECT_TRUE(disk->IsBlockDevice());
    EXPECT_FALSE(disk->WriteProtected());
    EXPECT_EQ(disk->DiskBytes(), hvtest::kMixedBytes);
    ASSERT_EQ(disk->Layout().partitions.size(), file->Layout().partitions.size());
    for (std::size_t i = 0; i < file->Layout().partitions.size(); ++i) {
      EXPECT_EQ(disk->Layout().partitions[i].number, file->Layout().partitions[i].number);
      EXPECT_EQ(disk->Layout().partitions[i].start, file->Layout().partitions[i].start);
      EXPECT_EQ(disk->Layout().partitions[i].fsLabel, file->Layout().partitions[i].fsLabel);
    }
    // Held exclusively: nobody else (nor a mount) gets it meanwhile.
    const int other = ::open(loop.Path().c_str(), O_RDONLY | O_EXCL);
    // On a block device O_EXCL without O_CREAT asks for exclusive use, and Linux answers EBUSY
    // while another holder has it.
    EXPECT_LT(other, 0);
    EXPECT_EQ(errno, EBUSY);
    if (other >= 0) ::close(other);

    media::PartitionWindow window(disk, 5);
    const std::vector<std::uint8_t> sector(512, 0xC3);
    // Sector numbers count from the start of the partition, so SectorCount() - 1 is the last one
    // allowed. In the image that sector starts at start + bytes - 512, which is where the bytes
    // are looked for below.
    EXPECT_EQ(window.Write(window.SectorCount() - 1, 1, sector.data()), bios::kOk);
  }
  // Closing the device wrote its cache through to the image.
  const media::Partition* logical = media::FindPartition(file->Layout(), 5);
  EXPECT_EQ(hvtest::BytesAt(image, logical->start + logical->bytes - 512, 512), std::string(512, '\xC3'));
}

TEST_F(LoopDeviceTest, ReadOnlyDeviceIsWriteProtected) {
  const std::string image = dir_ / "disk.img";
  hvtest::MakeMixedMbr(image);
  LoopDevice loop(image, true);
  ASSERT_FALSE(loop.Path().empty()) << loop.Why();
  const auto disk = media::DiskImage::Open(loop.Path());
  EXPECT_TRUE(disk->WriteProtected());
  media::PartitionWindow window(disk, 1);
  const std::vector<std::uint8_t> sector(512, 0);
  // Opening a read-only device succeeds; it is the write that is turned down, with a BIOS status
  // instead of an exception.
  EXPECT_EQ(window.Write(0, 1, sector.data()), bios::kWriteProtected);
}

TEST_F(LoopDeviceTest, HeldDeviceIsRefused) {
  const std::string image = dir_ / "disk.img";
  hvtest::MakeMixedMbr(image);
  LoopDevice loop(image);
  ASSERT_FALSE(loop.Path().empty()) << loop.Why();
  const int held = ::open(loop.Path().c_str(), O_RDONLY | O_EXCL);
  ASSERT_GE(held, 0);
  EXPECT_NE(hvtest::Refusal(loop.Path()).find("is in use"), std::string::npos) << hvtest::Refusal(loop.Path());
  ::close(held);
  // The same path opens once the other descriptor is closed, so the refusal came from the holder
  // and not from the device or its contents.
  EXPECT_EQ(hvtest::Refusal(loop.Path()), "");
}

TEST_F(LoopDeviceTest, MountedDeviceIsRefused) {
  const std::string image = dir_ / "stick.img";
  hvtest::Truncated(image, 16 * kMiB);
  LoopDevice loop(image);
  ASSERT_FALSE(loop.Path().empty()) << loop.Why();
  const std::string where = dir_ / "mnt";
  std::string why;
  // The guard must live until Refusal has run. Being declared after loop, it is destroyed first,
  // so the mount is released before the device.
  const std::unique_ptr<Mount> mount = hvtest::MountOnDevice(loop.Path(), where, why);
  if (!mount) GTEST_SKIP() << why;
  const std::string said = hvtest::Refusal(loop.Path());
  EXPECT_NE(said.find(loop.Path() + " is mounted on " + where), std::string::npos) << said;
}

}  // namespace
