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
#include "platform/media/media_fixture.h"
#include "platform/media/partition_window.h"
#include "support/ends_without_blocking.h"

namespace {

using hvtest::kMiB;

// Why loop devices cannot be attached here; empty when they can.
std::string NoLoopDevices() {
  if (::geteuid() != 0) return "attaching loop devices needs root";
  if (::access("/dev/loop-control", F_OK) != 0) return "there is no /dev/loop-control";
  if (!hvtest::HaveProgram("losetup")) return "losetup is not installed";
  return {};
}

// An image attached to a free loop device, detached when the guard goes.
class LoopDevice {
 public:
  explicit LoopDevice(const std::string& image, bool readOnly = false) {
    std::vector<std::string> argv{"losetup", "-f", "--show"};
    if (readOnly) argv.push_back("-r");
    argv.push_back(image);
    std::string out;
    if (hvtest::Tool(argv, &out) == 0) path_ = out.substr(0, out.find('\n'));
    why_ = out;
  }
  ~LoopDevice() {
    if (!path_.empty()) hvtest::Tool({"losetup", "-d", path_});
  }
  const std::string& Path() const { return path_; }
  const std::string& Why() const { return why_; }

 private:
  std::string path_, why_;
};

// A file system mounted for the length of a test, unmounted by the guard.
class Mount {
 public:
  Mount(const std::string& type, const std::string& device, const std::string& dir) : dir_(dir) {
    std::filesystem::create_directories(dir);
    mounted_ = hvtest::Tool({"mount", "-t", type, device, dir}, &why_) == 0;
  }
  ~Mount() {
    if (mounted_) hvtest::Tool({"umount", dir_});
  }
  bool Mounted() const { return mounted_; }
  const std::string& Why() const { return why_; }

 private:
  std::string dir_, why_;
  bool mounted_ = false;
};

bool SameForTest(dev_t mounted, dev_t device) {
  // 8:1 plays a partition of 8:0.
  return mounted == device || (mounted == makedev(8, 1) && device == makedev(8, 0));
}

TEST(BlockDeviceTest, MountTableNamesTheDeviceOrItsPartitions) {
  const std::string mountinfo =
      "22 1 0:21 / /proc rw,nosuid shared:12 - proc proc rw\n"
      "36 22 7:3 / /mnt/stick rw,relatime shared:1 - vfat /dev/loop3 rw\n"
      "37 22 8:1 / /media/my\\040card rw master:2 - ext4 /dev/sda1 rw\n";
  EXPECT_EQ(media::MountPointOf(mountinfo, makedev(7, 3), SameForTest), "/mnt/stick");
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
    ASSERT_TRUE(hvtest::EndsWithoutBlocking([&] { said = hvtest::Refusal(c.path); }, fifo));
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
  }
}

class LoopDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = NoLoopDevices(); !why.empty()) GTEST_SKIP() << why;
  }
  hvtest::TempDir dir_;
};

TEST_F(LoopDeviceTest, DeviceReadsAsItsImageAndIsHeldWhileOpen) {
  const std::string image = dir_ / "disk.img";
  hvtest::MakeMixedMbr(image);
  LoopDevice loop(image);
  ASSERT_FALSE(loop.Path().empty()) << loop.Why();
  const auto file = media::DiskImage::Open(image);
  {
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
    EXPECT_LT(other, 0);
    EXPECT_EQ(errno, EBUSY);
    if (other >= 0) ::close(other);

    media::PartitionWindow window(disk, 5);
    const std::vector<std::uint8_t> sector(512, 0xC3);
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
  EXPECT_EQ(hvtest::Refusal(loop.Path()), "");
}

TEST_F(LoopDeviceTest, MountedDeviceIsRefused) {
  // A FAT stick image, mounted as vfat where the kernel can; else an ext2
  // one, which shows the same refusal.
  const std::string image = dir_ / "stick.img";
  ASSERT_EQ(hvtest::Tool({"mkfs.fat", "-C", "-F", "16", image, "16384"}), 0);
  LoopDevice loop(image);
  ASSERT_FALSE(loop.Path().empty()) << loop.Why();
  const std::string where = dir_ / "mnt";
  auto mount = std::make_unique<Mount>("vfat", loop.Path(), where);
  if (!mount->Mounted()) {
    std::cout << "[ NOTE ] vfat cannot be mounted here (" << mount->Why().substr(0, mount->Why().find('\n'))
              << "); checking with ext2 instead\n";
    mount.reset();
    if (!hvtest::HaveProgram("mkfs.ext2")) GTEST_SKIP() << "neither vfat nor ext2 (no mkfs.ext2) can be mounted";
    ASSERT_EQ(hvtest::Tool({"mkfs.ext2", "-q", "-F", loop.Path()}), 0);
    mount = std::make_unique<Mount>("ext2", loop.Path(), where);
    if (!mount->Mounted()) GTEST_SKIP() << "neither vfat nor ext2 can be mounted: " << mount->Why();
  }
  const std::string said = hvtest::Refusal(loop.Path());
  EXPECT_NE(said.find(loop.Path() + " is mounted on " + where), std::string::npos) << said;
}

}  // namespace
